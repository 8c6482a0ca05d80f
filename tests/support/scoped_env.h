#pragma once
// Keeps an environment variable's value (or its absence) and puts it back when the scope ends, so a
// test can point HOME, XDG_* or TZ elsewhere without leaking into the next test.

#include <cstdlib>
#include <optional>
#include <string>

namespace corvid::test {

class ScopedEnv {
  public:
    explicit ScopedEnv(const char* name) : m_name(name) {
        if (const char* v = std::getenv(name)) m_saved = v;
    }
    // Sets the variable for the scope.
    ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name) {
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_saved)
            setenv(m_name, m_saved->c_str(), 1);
        else
            unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* m_name;
    std::optional<std::string> m_saved;
};

}  // namespace corvid::test
