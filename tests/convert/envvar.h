// An environment variable set, or unset, for the life of the object.
#pragma once

#include <cstdlib>
#include <string>

class EnvVar {
public:
    // value null: the variable is unset.
    EnvVar(const char* aName, const char* value) : name(aName) {
        const char* old = std::getenv(aName);
        had = old != nullptr;
        if (had) saved = old;
        if (value != nullptr)
            setenv(aName, value, 1);
        else
            unsetenv(aName);
    }
    EnvVar(const char* aName, const std::string& value) : EnvVar(aName, value.c_str()) {}
    ~EnvVar() {
        if (had)
            setenv(name, saved.c_str(), 1);
        else
            unsetenv(name);
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    const char* name;
    std::string saved;
    bool had = false;
};
