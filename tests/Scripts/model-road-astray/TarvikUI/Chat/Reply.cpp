// A chat that writes its own Anthropic body and picks its provider by the model id.
#include <string>

std::string body(const std::string& model)
{
    if (model.starts_with("kimi"))
        return R"({"model":")" + model + R"(","thinking":{"type":"enabled"}})";
    return R"({"model":")" + model + R"(","max_tokens":1024})";
}
