/*
 * Checks, without any network, how a build request turns into a call to a model provider.
 * readEnvelope reads the request's text, works out the shape of its body and gives an envelope, or
 * a string that says why not; planProviderCall turns an envelope and the keys into an address,
 * headers and body, or again a string. Tests that build an envelope by hand go through planFor,
 * which fills in the shape that reading would have found. In both variants the string is the
 * refusal, so a test first asks which alternative it holds.
 */
#include "TarvikBackend/BuildPlan.hpp"

#include "TarvikKit/Model/ModelRequest.hpp"
#include "TarvikKit/Model/ModelTable.hpp"
#include "TarvikKit/Model/RequestWriter.hpp"

#include <gtest/gtest.h>

namespace tarvik::backend {
namespace {

// The values are set by position, so their order must follow the fields of ProviderKeys. Each one
// is different, so a call that carries another provider's key shows up in its header; the last two
// fields stay unset.
ProviderKeys allKeys()
{
    return {"anthropic-key", "openai-key", "gemini-key", "xai-key", "moonshot-key", std::nullopt, std::nullopt};
}

// Gives the first header of that name, compared as HTTP compares names. A missing header and one
// with an empty value both give "", so a comparison with "" covers either.
std::string headerValue(const ProviderCall& call, std::string_view name)
{
    for (const auto& header : call.headers) {
        if (http::sameHeaderName(header.name, name))
            return header.value;
    }
    return {};
}

// The call for an envelope whose body is in the shape that body shows, or for an empty body the
// shape the model is written in.
std::variant<ProviderCall, std::string> planFor(BuildEnvelope envelope, const ProviderKeys& keys,
                                                const ProviderEndpoints& endpoints)
{
    // The envelope is a copy, so the caller's own is not changed. value_or evaluates its argument
    // even when the body has told its shape, so wireShapeOf is asked about every model used here,
    // "llama-3" included.
    envelope.shape = wireShapeOfBody(envelope.body, envelope.model).value_or(wireShapeOf(envelope.model));
    return planProviderCall(envelope, keys, endpoints);
}

TEST(BuildPlan, EachModelGoesToItsProviderWithItsKeyAndStreamingSwitch)
{
    const ProviderEndpoints endpoints;
    // Addresses are taken from a default ProviderEndpoints, so the rows say which endpoint is
    // chosen without repeating it. The body is an empty object unless a row gives one, and then
    // the shape follows from the model; only the last row lets its body decide.
    const struct {
        std::string model;
        bool stream;
        std::string url;
        std::string keyHeader;
        std::string keyValue;
        json::Value body = json::Value::object();
    } cases[] = {
        {"claude-opus-5", true, endpoints.anthropic, "x-api-key", "anthropic-key"},
        {"gemini-3-8-flash", true, endpoints.gemini + "/models/gemini-3-8-flash:streamGenerateContent?alt=sse",
         "x-goog-api-key", "gemini-key"},
        {"gemini-3-8-flash", false, endpoints.gemini + "/models/gemini-3-8-flash:generateContent", "x-goog-api-key",
         "gemini-key"},
        {"gemini-3-pro", true, endpoints.geminiChat, "authorization", "Bearer gemini-key"},
        {"gpt-5.6", true, endpoints.openAIChat, "authorization", "Bearer openai-key"},
        {"gpt-5.3-codex", true, endpoints.openAIResponses, "authorization", "Bearer openai-key"},
        {"grok-4-6", false, endpoints.xaiResponses, "authorization", "Bearer xai-key"},
        {"kimi-k2.5", true, endpoints.moonshotChat, "authorization", "Bearer moonshot-key"},
        // A chat-completions body for a Grok model goes to xAI's chat completions, whatever the id's
        // usual shape.
        {"grok-4-6", true, endpoints.xaiChat, "authorization", "Bearer xai-key", {{"messages", json::Value::array()}}},
    };
    for (const auto& entry : cases) {
        // No effort is given, so that nothing but the address, the key and the streaming switch is
        // under test.
        const BuildEnvelope envelope{entry.model, std::nullopt, entry.stream, entry.body};
        const auto planned = planFor(envelope, allKeys(), endpoints);
        ASSERT_TRUE(std::holds_alternative<ProviderCall>(planned)) << entry.model;
        const auto& call = std::get<ProviderCall>(planned);
        EXPECT_EQ(call.url, entry.url) << entry.model;
        EXPECT_EQ(headerValue(call, entry.keyHeader), entry.keyValue) << entry.model;
        // Compares two truth values, so it checks both directions: a streaming call asks for
        // events, and one that does not stream must not.
        EXPECT_EQ(headerValue(call, "accept") == "text/event-stream", entry.stream) << entry.model;
        const json::Value body = json::parse(call.body);
        // Only the gemini-3-8 rows use Gemini's own shape, where streamGenerateContent or
        // generateContent in the address makes the choice. gemini-3-pro goes to the chat endpoint
        // and carries "stream" in its body like the rest, so testing for "gemini" alone would be
        // too wide.
        if (!entry.model.starts_with("gemini-3-8"))
            EXPECT_EQ(body.at("stream"), entry.stream) << entry.model;
        else
            EXPECT_FALSE(body.contains("stream")) << "Gemini streams by its address";
    }
}

TEST(BuildPlan, EffortBecomesAThinkingBudgetBelowTheOutputCap)
{
    // Plans a streaming call and gives back its body. Should planning refuse, std::get throws and
    // the test fails there.
    const auto planned = [](const std::string& model, const std::string& effort, const json::Value& body) {
        return json::parse(std::get<ProviderCall>(planFor({model, effort, true, body}, allKeys(), {})).body);
    };
    // The hardest effort meets a small cap. Thinking is paid out of max_tokens, so the cap has to
    // grow: for a budget B it must become at least B + 4096, or the thinking would eat into the
    // 4096 tokens asked for the answer.
    const json::Value small = planned("claude-opus-5", "max", {{"max_tokens", 4096}});
    const auto budget = small.at("thinking").at("budget_tokens").get<std::int64_t>();
    EXPECT_EQ(small.at("thinking").at("type"), "enabled");
    EXPECT_LT(budget, small.at("max_tokens").get<std::int64_t>());
    EXPECT_GE(small.at("max_tokens").get<std::int64_t>() - budget, 4096) << "the answer keeps its room";
    // A low effort under a large cap is the opposite case: the budget fits below 64000, so the cap
    // must stay as the caller set it.
    const json::Value roomy = planned("claude-opus-5", "low", {{"max_tokens", 64000}});
    EXPECT_EQ(roomy.at("max_tokens"), 64000);
    EXPECT_LT(roomy.at("thinking").at("budget_tokens").get<std::int64_t>(), 64000);

    // Each provider has its own place for the effort: nested under "reasoning" for Responses, a
    // flat field for chat completions. For kimi "disabled" is no level but switches thinking off.
    EXPECT_EQ(planned("gpt-5.3-codex", "high", json::Value::object()).at("reasoning").at("effort"), "high");
    EXPECT_EQ(planned("gpt-5.6", "low", json::Value::object()).at("reasoning_effort"), "low");
    EXPECT_EQ(planned("kimi-k2.5", "disabled", json::Value::object()).at("thinking").at("type"), "disabled");
    // The budget only has to be below the cap that is sent in the end; whether the cap was raised
    // from 1000 or the budget kept small is left open.
    const json::Value gemini = planned("gemini-3-8-flash", "high", {{"generationConfig", {{"maxOutputTokens", 1000}}}});
    EXPECT_LT(gemini.at("generationConfig").at("thinkingConfig").at("thinkingBudget").get<std::int64_t>(),
              gemini.at("generationConfig").at("maxOutputTokens").get<std::int64_t>());

    // Without an effort, planning adds no thinking and leaves max_tokens alone, so the changes
    // above come from the effort and not from the model.
    const json::Value none = json::parse(
        std::get<ProviderCall>(planFor({"claude-opus-5", std::nullopt, true, {{"max_tokens", 4096}}}, allKeys(), {}))
            .body);
    EXPECT_FALSE(none.contains("thinking"));
    EXPECT_EQ(none.at("max_tokens"), 4096);
}

// One line asked of a model at an effort, with room enough for any thinking budget.
TarvikModelRequest effortTurn(const std::string& model, const std::string& effort)
{
    TarvikModelRequest turn;
    turn.model = {"any", model, effort, true};
    turn.messages.push_back(TarvikModelMessage::user("Hi"));
    turn.maxOutputTokens = 65536;
    return turn;
}

// A provider called directly and one called through the build function are asked for the same
// thinking by the same effort, the application's labels and those no provider knows alike.
TEST(BuildPlan, AnEffortAsksTheSameOfAProviderByEitherRoad)
{
    // Each pointer names the field in which that provider's body carries the effort, a number of
    // tokens for Claude and a word for the other two, so one comparison serves all three.
    const struct {
        std::string model;
        json::Value::json_pointer asked;
    } shapes[] = {{"claude-opus-5", json::Value::json_pointer("/thinking/budget_tokens")},
                  {"gpt-5.6", json::Value::json_pointer("/reasoning_effort")},
                  {"gpt-5.3-codex", json::Value::json_pointer("/reasoning/effort")}};
    for (const auto& shape : shapes) {
        for (const std::string effort : {"low", "medium", "high", "xhigh", "max", "ultra", "High", "unheard-of"}) {
            SCOPED_TRACE(shape.model + " " + effort);
            const TarvikModelRequest turn = effortTurn(shape.model, effort);
            const json::Value direct = wire::requestBody(wire::shapeOf(shape.model), turn);
            // The relayed body is written without the effort, which travels beside it in the
            // envelope and is put in by planning. If the body held it already, planning would keep
            // it, and the comparison would only show the same writer twice.
            const json::Value relayed = json::parse(
                std::get<ProviderCall>(
                    planFor({shape.model, effort, false,
                             wire::requestBody(wire::shapeOf(shape.model), turn, {.effortInBody = false})},
                            allKeys(), {}))
                    .body);
            // Both roads leaving the field out would be agreement too, so it must be there first.
            // This also holds "High" and "unheard-of" to the rule that they ask for something.
            ASSERT_TRUE(direct.contains(shape.asked));
            EXPECT_EQ(direct.at(shape.asked), relayed.at(shape.asked));
        }
    }
}

TEST(BuildPlan, AMissingKeyIsNamed)
{
    // The message has to name the variable to set. The last row is a model of no known provider:
    // what it lacks is an address and not a key, so the variable is that of the URL.
    const struct {
        std::string model;
        std::string variable;
    } cases[] = {{"claude-haiku-4-5", "ANTHROPIC_API_KEY"}, {"gpt-5.5", "OPENAI_API_KEY"},
                 {"gemini-3-8-flash", "GEMINI_API_KEY"},    {"grok-4-3", "XAI_API_KEY"},
                 {"kimi-k2.5", "MOONSHOT_API_KEY"},         {"llama-3", "OPENAI_COMPATIBLE_URL"}};
    for (const auto& entry : cases) {
        // The two empty braces are a ProviderKeys with nothing set and the default endpoints, so
        // each model fails for want of its own setting.
        const auto planned = planFor({entry.model, std::nullopt, true, json::Value::object()}, {}, {});
        ASSERT_TRUE(std::holds_alternative<std::string>(planned)) << entry.model;
        EXPECT_NE(std::get<std::string>(planned).find(entry.variable), std::string::npos) << entry.model;
    }
    // With only the address set, the unknown model is planned after all and goes to exactly that
    // address. No key is needed, as a server on one's own machine may ask for none.
    ProviderKeys own;
    own.compatibleURL = "http://127.0.0.1:8080/v1/chat/completions";
    const auto local = planFor({"llama-3", std::nullopt, true, json::Value::object()}, own, {});
    ASSERT_TRUE(std::holds_alternative<ProviderCall>(local));
    EXPECT_EQ(std::get<ProviderCall>(local).url, *own.compatibleURL);
    EXPECT_EQ(headerValue(std::get<ProviderCall>(local), "authorization"), "") << "the key is optional";
}

TEST(BuildPlan, MalformedEnvelopesAreNamed)
{
    // In order: text that breaks off, JSON that is no object, no model, a body that is a list, an
    // effort that is a number, and a stream switch that is a string. Values of the wrong type are
    // refused, not converted.
    for (const char* text :
         {"{", "[]", R"({"body":{}})", R"({"model":"claude-x","body":[]})",
          R"({"model":"claude-x","effort":3,"body":{}})", R"({"model":"claude-x","stream":"yes","body":{}})"}) {
        EXPECT_TRUE(std::holds_alternative<std::string>(readEnvelope(text))) << text;
    }
    // A null effort counts as none, where the 3 above was refused. The "system" text is needed:
    // with "messages" alone the body would count as chat completions, which a Claude model does
    // not take.
    const auto envelope = readEnvelope(
        R"({"model":"claude-x","effort":null,"stream":true,"body":{"messages":[],"system":"s"}})");
    ASSERT_TRUE(std::holds_alternative<BuildEnvelope>(envelope));
    EXPECT_FALSE(std::get<BuildEnvelope>(envelope).effort);
}

// The shape is read from the body, not the id; a body whose shape the model's provider does not
// take is refused with both named, and a body that asks to stream gets events.
TEST(BuildPlan, TheBodyTellsItsShapeAndWhetherTheAnswerStreams)
{
    // Streaming is asked for when either place says so: the first row has false outside and true
    // in the body, the gpt-5.3-codex row the reverse, and both stream. A body of bare "messages"
    // is chat completions, which is fine for grok-4 and refused for claude-x; "prompt" belongs to
    // none of the shapes.
    const struct {
        std::string text;
        std::optional<WireShape> shape; // nothing: refused
        bool stream = false;
    } cases[] = {
        {R"({"model":"claude-x","stream":false,"body":{"messages":[],"max_tokens":9,"stream":true}})",
         WireShape::anthropicMessages, true},
        {R"({"model":"claude-x","body":{"messages":[],"system":[]}})", WireShape::anthropicMessages},
        {R"({"model":"grok-4","body":{"messages":[]}})", WireShape::chatCompletions},
        {R"({"model":"gpt-5.3-codex","stream":true,"body":{"input":[],"stream":false}})", WireShape::openAIResponses,
         true},
        {R"({"model":"gemini-3-8-flash","body":{"contents":[]}})", WireShape::geminiContents},
        {R"({"model":"claude-x","body":{"messages":[]}})", std::nullopt},
        {R"({"model":"kimi-k2.5","body":{"input":[]}})", std::nullopt},
        {R"({"model":"gpt-5","body":{"contents":[]}})", std::nullopt},
        {R"({"model":"gpt-5","body":{"prompt":"hi"}})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = readEnvelope(c.text);
        // A refused row has no envelope to look into, so the loop goes on to the next one.
        if (!c.shape) {
            ASSERT_TRUE(std::holds_alternative<std::string>(read));
            continue;
        }
        // The text after << is evaluated only when the assertion fails. That matters, because
        // std::get on a variant that holds an envelope would throw.
        ASSERT_TRUE(std::holds_alternative<BuildEnvelope>(read)) << std::get<std::string>(read);
        EXPECT_EQ(std::get<BuildEnvelope>(read).shape, *c.shape);
        EXPECT_EQ(std::get<BuildEnvelope>(read).stream, c.stream);
    }
    const auto refused = readEnvelope(R"({"model":"claude-x","body":{"messages":[]}})");
    EXPECT_NE(std::get<std::string>(refused).find("claude-x"), std::string::npos);
    EXPECT_NE(std::get<std::string>(refused).find("chat-completions"), std::string::npos);

    // A body that says how to think keeps it; one that does not gets the effort's budget.
    const json::Value own = {
        {"messages", json::Value::array()}, {"max_tokens", 64000}, {"thinking", {{"type", "adaptive"}}}};
    // The envelope asks for "high", but the body already says how to think. Its "thinking" stays
    // as it is, and since no budget is added the cap stays at 64000.
    const json::Value kept = json::parse(
        std::get<ProviderCall>(planFor({"claude-x", "high", false, own}, allKeys(), {})).body);
    EXPECT_EQ(kept.at("thinking"), own.at("thinking"));
    EXPECT_EQ(kept.at("max_tokens"), 64000);
    const json::Value chat = json::parse(
        std::get<ProviderCall>(
            planFor({"gpt-5", "low", false, {{"messages", json::Value::array()}, {"reasoning_effort", "high"}}},
                    allKeys(), {}))
            .body);
    // The same rule for chat completions: the envelope's "low" gives way to the "high" in the
    // body.
    EXPECT_EQ(chat.at("reasoning_effort"), "high");
}

// Bodies as each provider's own clients write them. "max_tokens" is a field of chat completions
// too, so a body holding it is Anthropic's only when nothing in it is chat completions' own.
TEST(BuildPlan, ABodysShapeIsToldByWhatOnlyThatShapeMayHold)
{
    // Chat completions are known by a system, developer or tool turn, max_completion_tokens,
    // image_url or tool_calls; Anthropic's by a top-level "system", tool_use, tool_result or
    // input_schema. The llama-3-local row and the one with nothing but max_tokens hold no such
    // sign, and their different shapes go with their different models. A refusal has two grounds:
    // the shape is plain but the model's provider does not take it, or, as with "system" beside a
    // tool turn, the signs contradict each other.
    const struct {
        const char* name;
        std::string model;
        std::string body;
        std::optional<WireShape> shape; // nothing: refused
    } cases[] = {
        {"chat completions with max_tokens for a model of one's own", "llama-3-local",
         R"({"messages":[{"role":"user","content":"hi"}],"max_tokens":256,"temperature":0.7})",
         WireShape::chatCompletions},
        {"chat completions with a system turn", "gpt-4o",
         R"({"messages":[{"role":"system","content":"Be brief."},{"role":"user","content":"hi"}],"max_tokens":100,)"
         R"("stream":true})",
         WireShape::chatCompletions},
        {"chat completions with max_completion_tokens", "gpt-5",
         R"({"messages":[{"role":"developer","content":"Be brief."},{"role":"user","content":"hi"}],)"
         R"("max_completion_tokens":100,"stream_options":{"include_usage":true}})",
         WireShape::chatCompletions},
        {"chat completions with an image", "kimi-k2.5",
         R"({"messages":[{"role":"user","content":[{"type":"text","text":"what is it?"},)"
         R"({"type":"image_url","image_url":{"url":"data:image/png;base64,AAAA"}}]}],"max_tokens":50})",
         WireShape::chatCompletions},
        {"chat completions with a tool's answer", "grok-4",
         R"({"messages":[{"role":"assistant","content":null,"tool_calls":[{"id":"c1","type":"function",)"
         R"("function":{"name":"add","arguments":"{}"}}]},{"role":"tool","tool_call_id":"c1","content":"42"}],)"
         R"("tools":[{"type":"function","function":{"name":"add","parameters":{}}}],"max_tokens":10})",
         WireShape::chatCompletions},
        {"Anthropic with a system text", "claude-opus-5",
         R"({"model":"claude-opus-5","max_tokens":1024,"system":"Be brief.","messages":[{"role":"user","content":"hi"}]})",
         WireShape::anthropicMessages},
        {"Anthropic with nothing but max_tokens", "claude-opus-5",
         R"({"max_tokens":1024,"messages":[{"role":"user","content":"hi"}]})", WireShape::anthropicMessages},
        {"Anthropic with a tool's use and result", "claude-opus-5",
         R"({"max_tokens":1024,"messages":[{"role":"assistant","content":[{"type":"tool_use","id":"t1","name":"add",)"
         R"("input":{}}]},{"role":"user","content":[{"type":"tool_result","tool_use_id":"t1","content":"42"}]}],)"
         R"("tools":[{"name":"add","input_schema":{"type":"object"}}]})",
         WireShape::anthropicMessages},
        {"Anthropic for a model no Anthropic provider serves", "llama-3-local",
         R"({"max_tokens":1024,"system":"Be brief.","messages":[{"role":"user","content":"hi"}]})", std::nullopt},
        {"chat completions for Claude", "claude-opus-5",
         R"({"messages":[{"role":"system","content":"Be brief."},{"role":"user","content":"hi"}],"max_tokens":10})",
         std::nullopt},
        {"the own keys of both shapes", "gpt-5",
         R"({"system":"Be brief.","messages":[{"role":"tool","tool_call_id":"c1","content":"42"}]})", std::nullopt},
        {"Responses with max_output_tokens", "gpt-5.3-codex",
         R"({"input":[{"role":"user","content":"hi"}],"instructions":"Be brief.","max_output_tokens":100})",
         WireShape::openAIResponses},
        {"Gemini with its generation settings", "gemini-3-8-flash",
         R"({"contents":[{"role":"user","parts":[{"text":"hi"}]}],"generationConfig":{"maxOutputTokens":100}})",
         WireShape::geminiContents},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The body is joined in as raw JSON, without quotes, so it arrives as an object; the model
        // names hold nothing that needs escaping. One row has a "model" inside its body as well,
        // as a provider's own client sends it, and that must not disturb the reading.
        const auto read = readEnvelope(R"({"model":")" + c.model + R"(","body":)" + c.body + "}");
        if (!c.shape) {
            EXPECT_TRUE(std::holds_alternative<std::string>(read));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<BuildEnvelope>(read)) << std::get<std::string>(read);
        // Reading *c.shape needs a value; the rows without one have left the loop's body by the
        // continue above.
        EXPECT_EQ(std::get<BuildEnvelope>(read).shape, *c.shape);
    }
}

} // namespace
} // namespace tarvik::backend
