#pragma once
// The environment a program in the Wine prefix starts with, as far as the registry holds it, for
// expanding REG_EXPAND_SZ data ("%SystemRoot%\system32" -> "C:\windows\system32"): the system's
// folders, the machine's variables (Session Manager\Environment), then the user's (HKCU\Environment),
// each expanded with what came before, as Windows builds the environment block. Variables Wine sets
// only while it runs (the volatile ones) are not in the files and stay unexpanded.

#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/registry/registry.h"

namespace corvid {

class TRegEnvironment {
  public:
    TRegEnvironment() = default;
    // Reads the variables from the prefix's registry.
    explicit TRegEnvironment(const TRegistry& registry);

    // Sets a variable (names ignore letter case).
    void Set(std::string_view name, std::string value);
    // "%NAME%" replaced by the variable's value; a name that is not set stays as it is, percent signs
    // and all, and the text goes on after it (as ExpandEnvironmentStrings does).
    std::string Expand(std::string_view text) const;

  private:
    std::unordered_map<std::string, std::string> m_values;  // by folded name
};

}  // namespace corvid
