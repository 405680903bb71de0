#pragma once

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "support/portable_test.h"

namespace test_support {

// Sets environment variables for the life of the object and puts the old values back.
class ScopedEnv {
  public:
    ScopedEnv() = default;
    ~ScopedEnv() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                SetEnv(name, *value);
            } else {
                UnsetEnv(name);
            }
        }
    }
    void Set(const std::string& name, const std::optional<std::string>& value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) {
            SetEnv(name, *value);
        } else {
            UnsetEnv(name);
        }
    }
    // No locale at all, so only the registry file decides.
    void ClearLocale() {
        Set("LC_ALL", std::nullopt);
        Set("LC_MESSAGES", std::nullopt);
        Set("LANG", std::nullopt);
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace test_support
