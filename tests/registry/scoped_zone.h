#pragma once
// Runs a test in a chosen time zone (a POSIX TZ string, so no zone database is needed) and puts
// the zone back afterwards.

#include <ctime>

#include "tests/support/scoped_env.h"

namespace corvid::test {

class ScopedZone {
  public:
    explicit ScopedZone(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;

  private:
    // Members go in reverse order: TZ is put back first, then the zone is read again.
    struct ReadZoneAgain {
        ~ReadZoneAgain() { tzset(); }
    } m_readAgain;
    ScopedEnv m_env{"TZ"};
};

}  // namespace corvid::test
