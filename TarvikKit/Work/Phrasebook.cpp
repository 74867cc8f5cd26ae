/*
 * Holds the word tables used to classify typed text and publishes them as read-only spans. The
 * arrays are private to this source file and built at compile time; the spans at the end point
 * into them and copy nothing. No matching happens here, so the order in which lists are tried, and
 * whether an entry must be a whole word, is up to the reader. That matters because several lists
 * overlap, and one phrase can hit more than one of them.
 */
#include "TarvikKit/Work/Phrasebook.hpp"

#include <array>

using namespace std::string_view_literals;

namespace {

// Stems stop where the endings begin to vary: "vulnerab" is found in both "vulnerable" and
// "vulnerability", and "шифров" in "шифрование". A whole-word comparison would match none of
// these.
constexpr std::array securityWords{
    "auth"sv,     "authentication"sv, "login"sv,    "sign-in"sv,  "signin"sv,  "oauth"sv,
    "passkey"sv,  "webauthn"sv,       "token"sv,    "password"sv, "encrypt"sv, "secure"sv,
    "security"sv, "vulnerab"sv,       "безопасн"sv, "вход"sv,     "пароль"sv,  "шифров"sv,
};
// Short entries depend most on how they are matched. As a bare substring, "ui" also occurs inside
// "build".
constexpr std::array uiWords{
    "ui"sv,        "screen"sv, "view"sv,  "button"sv,    "layout"sv, "design"sv, "animation"sv,
    "interface"sv, "экран"sv,  "кнопк"sv, "интерфейс"sv, "анимац"sv, "дизайн"sv,
};
// "screen reader" contains "screen" from the ui list, so by substring search such a request names
// both areas.
constexpr std::array accessibilityWords{
    "accessib"sv, "voiceover"sv, "screen reader"sv, "contrast"sv, "dynamic type"sv, "доступн"sv, "слабовидящ"sv,
};
constexpr std::array backendWords{
    "api"sv,       "endpoint"sv, "server"sv, "database"sv,    "schema"sv,
    "migration"sv, "backend"sv,  "сервер"sv, "база данных"sv, "бэкенд"sv,
};
constexpr std::array performanceWords{
    "slow"sv,   "performance"sv,    "optimi"sv,  "memory"sv, "leak"sv,
    "faster"sv, "производительн"sv, "медленн"sv, "тормоз"sv,
};
constexpr std::array testingWords{
    "test"sv, "tests"sv, "coverage"sv, "regression"sv, "тест"sv, "покрыт"sv,
};
constexpr std::array iosWords{
    "ios"sv, "iphone"sv, "ipad"sv, "swiftui"sv, "uikit"sv, "swift"sv, "xcode"sv, "айфон"sv, "приложение"sv,
};

// The names are keys as well as labels: workTitle in the orchestrator looks them up by exact
// spelling, so a renamed or new area needs an entry there to get its own title. The size is
// written out, so removing a row without lowering the 7 would compile and leave a last entry with
// an empty name and no words.
constexpr std::array<TarvikPhrasebook::DomainWords, 7> domains{{
    {"security", securityWords},
    {"ui", uiWords},
    {"accessibility", accessibilityWords},
    {"backend", backendWords},
    {"performance", performanceWords},
    {"testing", testingWords},
    {"ios", iosWords},
}};

// Phrases narrow what counts as structural. "refactor everything" is listed but "refactor" alone
// is not, so a small refactoring does not match through that word.
constexpr std::array structural{
    "architecture"sv, "rewrite"sv,   "migrate"sv, "refactor everything"sv, "redesign"sv,   "restructure"sv,
    "from scratch"sv, "whole app"sv, "entire"sv,  "архитектур"sv,          "переписать"sv, "с нуля"sv,
    "полностью"sv,    "заново"sv,
};
constexpr std::array singleEdit{
    "rename"sv,   "spelling"sv,   "typo"sv,    "comment"sv,      "format"sv,
    "reformat"sv, "переименуй"sv, "опечатк"sv, "отформатируй"sv,
};
// "latest" contains "test" from the testing list, so under substring search one word can hit both
// lists.
constexpr std::array research{
    "how do"sv,        "how does"sv, "look up"sv,  "documentation"sv, "docs"sv,       "latest"sv,
    "best practice"sv, "research"sv, "find out"sv, "как правильно"sv, "документац"sv, "посмотри в интернете"sv,
    "найди как"sv,
};
constexpr std::array stop{
    "stop"sv, "wait"sv, "hold on"sv, "pause"sv, "halt"sv, "стоп"sv, "стой"sv, "подожди"sv, "пауза"sv,
};
// "отмени" is also the start of "отмени изменения" in the contradictory list, just as "stop"
// begins "stop using" there. A reader that consults these lists together needs a fixed order to
// tell a command from a change of direction.
constexpr std::array cancel{
    "cancel"sv, "forget it"sv, "never mind"sv, "nevermind"sv, "abort"sv, "отмена"sv, "отмени"sv, "забудь"sv,
};
constexpr std::array resume{
    "continue"sv, "resume"sv, "carry on"sv, "go on"sv, "keep going"sv, "продолжай"sv, "продолжи"sv, "дальше"sv,
};
// "ещё" and "еще" are both listed because Russian is commonly typed with "е" in place of "ё", and
// the two are different characters in a comparison.
constexpr std::array additive{
    "also"sv, "and also"sv, "as well"sv,  "plus"sv,         "additionally"sv,
    "too"sv,  "and add"sv,  "then add"sv, "after that"sv,   "также"sv,
    "ещё"sv,  "еще"sv,      "и добавь"sv, "потом добавь"sv, "в дополнение"sv,
};
// The comma in "actually," is part of the entry, so the word without it does not match. The
// apostrophe in "don't use" is the plain ASCII one; a typographic apostrophe is a different
// character.
constexpr std::array contradictory{
    "instead"sv,        "rather than"sv,
    "don't use"sv,      "do not use"sv,
    "stop using"sv,     "no longer"sv,
    "revert"sv,         "undo"sv,
    "actually,"sv,      "scrap"sv,
    "forget the"sv,     "вместо"sv,
    "не используй"sv,   "перестань использовать"sv,
    "верни как было"sv, "отмени изменения"sv,
    "на самом деле"sv,
};
constexpr std::array adjusting{
    "make it"sv, "make them"sv, "change the"sv, "smaller"sv, "bigger"sv,     "instead of that"sv,
    "a bit"sv,   "slightly"sv,  "adjust"sv,     "tweak"sv,   "сделай его"sv, "сделай её"sv,
    "поменяй"sv, "поменьше"sv,  "побольше"sv,   "чуть"sv,
};
// Longer phrases stand before the shorter ones they contain, such as "large language model" before
// "language model", so a reader that takes the first hit gets the fullest one. The Russian terms
// are listed in more than one case form because their endings change.
constexpr std::array machineryWords{
    "anthropic"sv,
    "openai"sv,
    "claude"sv,
    "chatgpt"sv,
    "gpt-4"sv,
    "gpt-5"sv,
    "gpt"sv,
    "haiku"sv,
    "sonnet"sv,
    "opus"sv,
    "gemini"sv,
    "grok"sv,
    "llama"sv,
    "mistral"sv,
    "deepseek"sv,
    "moonshot"sv,
    "kimi"sv,
    "xai"sv,
    "copilot"sv,
    "large language model"sv,
    "language model"sv,
    "llm"sv,
    "foundation model"sv,
    "языковая модель"sv,
    "языковой модели"sv,
    "нейросеть"sv,
    "нейросети"sv,
};
// "im " keeps its trailing space so that it does not match inside words such as "time".
constexpr std::array selfReferenceWords{
    "i am"sv,        "i'm"sv,           "im "sv,          "i was"sv,           "i were"sv,          "i run"sv,
    "i'm running"sv, "i am running"sv,  "my model"sv,     "my underlying"sv,   "my training"sv,     "i was trained"sv,
    "i was made"sv,  "i was created"sv, "i was built"sv,  "i was developed"sv, "made by"sv,         "created by"sv,
    "built by"sv,    "trained by"sv,    "developed by"sv, "powered by"sv,      "i'm based"sv,       "i am based"sv,
    "я \u2014"sv,    "я -"sv,           "я являюсь"sv,    "меня создал"sv,     "меня разработал"sv, "меня обучил"sv,
    "моя модель"sv,  "я работаю на"sv,  "я основан"sv,
};
// "web app" and "webapp" contain "app" from the phone list, so a reader that tests both lists has
// to decide which one wins.
constexpr std::array desktop{
    "website"sv, "web site"sv, "site"sv,      "landing"sv, "landing page"sv, "dashboard"sv, "admin"sv,
    "web app"sv, "webapp"sv,   "browser"sv,   "desktop"sv, "mac"sv,          "windows"sv,   "pc"sv,
    "saas"sv,    "blog"sv,     "portfolio"sv, "shop"sv,    "store"sv,        "cms"sv,       "сайт"sv,
    "лендинг"sv, "веб"sv,      "дашборд"sv,   "магазин"sv, "блог"sv,         "пк"sv,
};
// Some entries also appear in the ios domain list, but the two arrays are independent, and an edit
// here does not carry over to that one.
constexpr std::array phone{
    "app"sv,    "ios"sv,   "iphone"sv,     "ipad"sv,  "android"sv, "mobile"sv,  "phone"sv,
    "widget"sv, "watch"sv, "приложение"sv, "айфон"sv, "телефон"sv, "мобильн"sv,
};
// "write me" needs its second word; "write" alone is not an entry.
constexpr std::array make{
    "make"sv,   "build"sv,  "create"sv,  "design"sv, "generate"sv, "add"sv,     "write me"sv,
    "сделай"sv, "создай"sv, "построй"sv, "напиши"sv, "добавь"sv,   "нарисуй"sv,
};

} // namespace

namespace TarvikPhrasebook {

// Namespace-scope constants normally have internal linkage; the extern declarations in the header
// are what make these visible to other source files. The arrays behind them have static storage,
// so the spans stay valid for the whole run.
const std::span<const DomainWords> domainWords = domains;
const Words structuralWords = structural;
const Words singleEditWords = singleEdit;
const Words researchWords = research;
const Words stopWords = stop;
const Words cancelWords = cancel;
const Words resumeWords = resume;
const Words additiveWords = additive;
const Words contradictoryWords = contradictory;
const Words adjustingWords = adjusting;
const Words machinery = machineryWords;
const Words selfReference = selfReferenceWords;
const Words desktopWords = desktop;
const Words phoneWords = phone;
const Words makeVerbs = make;

} // namespace TarvikPhrasebook
