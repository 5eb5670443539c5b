/*
 * Turns the words after a command into flags, option values and operands, checked against the
 * options that command declares. parseArguments walks the words once, looks each option up by its
 * exact name and tests its value against the declared choices. Only the first error is kept, but
 * the walk goes on to the end, so a later --help is still seen.
 */
#include "cli/arguments.h"

#include "cli/diagnostics.h"

namespace blokaro::cli {

namespace {

const OptionSpec* findOption(const std::vector<OptionSpec>& options, const std::string& name) {
    for (const OptionSpec& option : options)
        if (name == option.name) return &option;
    return nullptr;
}

std::string choiceList(const OptionSpec& option) {
    std::string list;
    for (std::size_t i = 0; i < option.choices.size(); ++i) {
        // The choices bmp, jpg and png come out as "bmp, jpg or png".
        if (i > 0) list += i + 1 == option.choices.size() ? " or " : ", ";
        list += option.choices[i];
    }
    return list;
}

bool isAllowed(const OptionSpec& option, const std::string& value) {
    // Without choices the text is free but not empty, so "--label=" is refused.
    if (option.choices.empty()) return !value.empty();
    for (const char* choice : option.choices)
        if (value == choice) return true;
    return false;
}

}  // namespace

std::optional<std::string> Arguments::value(const std::string& option) const {
    const auto found = values.find(option);
    if (found == values.end()) return std::nullopt;
    return found->second;
}

ParseResult parseArguments(const std::vector<std::string>& words, const std::vector<OptionSpec>& options) {
    ParseResult result;
    Arguments& parsed = result.arguments;
    auto fail = [&result](std::string text) {
        if (result.error.empty()) result.error = std::move(text);
    };

    bool optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // The empty test comes before word[0]; an empty word counts as an operand.
        if (optionsEnded || word == "-" || word.empty() || word[0] != '-') {
            parsed.operands.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        if (word == "--help") {
            parsed.helpWanted = true;
            continue;
        }
        const auto equals = word.find('=');
        // Without '=', find gives npos and substr takes the whole word.
        const std::string name = word.substr(0, equals);
        // Only words with two dashes are looked up, so "-x" is an unknown option.
        const OptionSpec* option = word.rfind("--", 0) == 0 ? findOption(options, name) : nullptr;
        if (option == nullptr) {
            fail("unknown option '" + printableName(name) + "'");
            continue;
        }
        if (option->valueName == nullptr) {
            if (equals != std::string::npos) fail("option '" + name + "' takes no value");
            parsed.flags.insert(name);
            continue;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = word.substr(equals + 1);
        } else if (i + 1 < words.size()) {
            // The next word is taken whatever it looks like: here even "--help" or "--" becomes
            // the value.
            value = words[++i];
        } else {
            fail("option '" + name + "' needs a value");
            continue;
        }
        if (!isAllowed(*option, value)) {
            fail(option->choices.empty() ? "option '" + name + "' needs a value"
                                         : "invalid value '" + printableName(value) + "' for " + name + " (choose " +
                                               choiceList(*option) + ")");
            continue;
        }
        parsed.values[name] = value;
    }
    return result;
}

}  // namespace blokaro::cli
