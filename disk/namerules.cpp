/*
 * Checks a typed name against the rules of a disk's DOS and splits it into the name and extension
 * fields. Outer spaces go and letters turn upper case first, so the character tests need to know
 * only capitals. The fields are written once every test has passed; a refusal quotes the text as
 * typed and leaves *out alone.
 */
#include "disk/namerules.h"

#include <cctype>
#include <cstring>

namespace {

bool nameChar(char c, const TNameRules& rules) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (rules.underscore && c == '_');
}

bool firstChar(char c, const TNameRules& rules) {
    return (c >= 'A' && c <= 'Z') || (rules.underscore && c == '_') || (rules.digitFirst && c >= '0' && c <= '9');
}

// What the rules take, for the refusal.
std::string rulesText(const TNameRules& rules) {
    std::string chars = rules.underscore ? "letters, digits or _" : "letters or digits";
    std::string first = rules.digitFirst ? "" : ", the first a letter";
    return "a name is 1 to 8 " + chars + first + ", with an extension of up to 3 after a dot";
}

}  // namespace

std::string atariNameFault(const std::string& typed, const TNameRules& rules, TAtariName* out) {
    std::string t = typed;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    std::size_t lead = t.find_first_not_of(' ');
    t = lead == std::string::npos ? "" : t.substr(lead);
    for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::size_t dot = t.find('.');
    // Without a dot, substr(0, npos) takes the whole text; "DOS." gives DOS and an empty
    // extension, which passes.
    const std::string name = t.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : t.substr(dot + 1);
    // The emptiness test must come first, because firstChar reads name[0].
    bool ok = !name.empty() && name.size() <= static_cast<std::size_t>(nameFieldLen) &&
              ext.size() <= static_cast<std::size_t>(extFieldLen) && ext.find('.') == std::string::npos &&
              firstChar(name[0], rules);
    for (char c : name + ext) ok = ok && nameChar(c, rules);
    if (!ok) {
        return "\"" + typed + "\" is no name for this disk: " + rulesText(rules);
    }
    // The zero fill also terminates both fields, since memcpy copies no final zero.
    std::memset(out, 0, sizeof *out);
    std::memcpy(out->name, name.data(), name.size());
    std::memcpy(out->ext, ext.data(), ext.size());
    return "";
}
