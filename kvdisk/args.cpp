/*
 * Sorts the words after a subcommand into operands, flags and values. One pass over the words
 * sends each to the long or short option handler, and both look the option up in the caller's
 * table. They share the index i: taking a separate value moves it on, so the loop does not meet
 * that word again. Results go straight into the caller's TArgs, so a failed parse leaves there
 * what came before the bad word.
 */
#include "kvdisk/args.h"

namespace {

const TOptionSpec* byShort(const std::vector<TOptionSpec>& spec, char c) {
    for (const TOptionSpec& o : spec) {
        // Without the test for 0, a NUL character inside a word would match the first option that
        // has no short name.
        if (o.shortName != 0 && o.shortName == c) return &o;
    }
    return nullptr;
}

const TOptionSpec* byLong(const std::vector<TOptionSpec>& spec, const std::string& name) {
    for (const TOptionSpec& o : spec) {
        if (name == o.longName) return &o;
    }
    return nullptr;
}

class Parser {
public:
    Parser(const std::vector<std::string>& a, const std::vector<TOptionSpec>& s, TArgs& o, std::string& e)
        : args(a),
          spec(s),
          out(o),
          error(e) {}

    bool run() {
        bool options = true;
        for (i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            // The size test makes an empty word an operand too, and keeps a[1] in range below.
            if (!options || a.size() < 2 || a[0] != '-') {
                out.operands.push_back(a);
            } else if (a == "--") {
                options = false;
            } else if (a[1] == '-') {
                if (!longOption(a.substr(2))) return false;
            } else if (!shortOptions(a)) {
                return false;
            }
        }
        return true;
    }

private:
    // The next word as the value of option shown; false when there is none.
    bool nextValue(const std::string& shown, std::string& value) {
        if (i + 1 >= args.size()) {
            error = "option " + shown + " needs a value";
            return false;
        }
        // The next word is taken whatever it looks like: even "--" becomes the value here and does
        // not end the options.
        value = args[++i];
        return true;
    }

    bool longOption(const std::string& word) {
        std::size_t eq = word.find('=');
        // With no "=", eq is npos and substr takes the whole word. The first "=" splits, so
        // "--name=a=b" gives the value "a=b".
        std::string name = word.substr(0, eq);
        const TOptionSpec* o = byLong(spec, name);
        if (o == nullptr) {
            error = "unknown option --" + name;
            return false;
        }
        if (!o->takesValue) {
            if (eq != std::string::npos) {
                error = "option --" + name + " takes no value";
                return false;
            }
            out.flags.insert(o->longName);
            return true;
        }
        std::string value;
        // "--name=" gives an empty value and leaves the next word alone.
        if (eq != std::string::npos) {
            value = word.substr(eq + 1);
        } else if (!nextValue("--" + name, value)) {
            return false;
        }
        out.values[o->longName] = value;
        return true;
    }

    bool shortOptions(const std::string& word) {
        for (std::size_t k = 1; k < word.size(); ++k) {
            const TOptionSpec* o = byShort(spec, word[k]);
            if (o == nullptr) {
                error = std::string("unknown option -") + word[k];
                return false;
            }
            if (!o->takesValue) {
                out.flags.insert(o->longName);
                continue;
            }
            std::string value;
            // The first option that takes a value ends the word: if only C takes one, "-alCdir"
            // sets two flags and gives C "dir".
            if (k + 1 < word.size()) {
                value = word.substr(k + 1);
            } else if (!nextValue(std::string("-") + word[k], value)) {
                return false;
            }
            out.values[o->longName] = value;
            return true;
        }
        return true;
    }

    // These refer to the caller's objects, so a Parser must not outlive them.
    const std::vector<std::string>& args;
    const std::vector<TOptionSpec>& spec;
    TArgs& out;
    std::string& error;
    std::size_t i = 0;
};

}  // namespace

std::string TArgs::value(const std::string& name, const std::string& fallback) const {
    auto it = values.find(name);
    return it != values.end() ? it->second : fallback;
}

bool parseArgs(const std::vector<std::string>& args, const std::vector<TOptionSpec>& spec, TArgs& out,
               std::string& error) {
    Parser p(args, spec, out, error);
    return p.run();
}
