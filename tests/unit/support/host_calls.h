// What the simulated host got from the code under test.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "sim_host.h"

namespace testing_support {

// The one call the host got of `service`; fails the test otherwise (and
// answers an empty call when there was none).
inline simhost::HostCall OnlyCall(const simhost::SimHost& host, const char* service) {
  std::vector<simhost::HostCall> calls = host.CallsOf(service);
  EXPECT_EQ(1u, calls.size()) << service;
  return calls.empty() ? simhost::HostCall() : calls[0];
}

}  // namespace testing_support
