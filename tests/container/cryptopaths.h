// Runs a test once on each crypto path (cpu.h): TEST_P suites over AesPaths or Sha256Paths, made
// with HUSHPAD_ON_EACH_PATH(suite). The hardware run is skipped, with the reason, on a processor
// without the instructions; the path in force before is restored after each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "aes.h"
#include "cpu.h"
#include "sha256.h"

inline std::string pathname(const ::testing::TestParamInfo<CryptoPath>& info) {
    return info.param == CryptoPath::hardware ? "hardware" : "portable";
}

class AesPaths : public ::testing::TestWithParam<CryptoPath> {
protected:
    void SetUp() override {
        before = aespath();
        if (!setaespath(GetParam()))
            GTEST_SKIP() << "this processor has no AES-NI with SSE4.1 (or the system does not save "
                            "the SSE registers): only the portable path can run";
        aesbuildtables();
    }
    void TearDown() override { setaespath(before); }

private:
    CryptoPath before = CryptoPath::portable;
};

class Sha256Paths : public ::testing::TestWithParam<CryptoPath> {
protected:
    void SetUp() override {
        before = sha256path();
        if (!setsha256path(GetParam()))
            GTEST_SKIP() << "this processor has no SHA extensions with SSSE3 and SSE4.1 (or the "
                            "system does not save the SSE registers): only the portable path can "
                            "run";
    }
    void TearDown() override { setsha256path(before); }

private:
    CryptoPath before = CryptoPath::portable;
};

#define HUSHPAD_ON_EACH_PATH(suite)                                                                \
    INSTANTIATE_TEST_SUITE_P(, suite,                                                              \
                             ::testing::Values(CryptoPath::portable, CryptoPath::hardware),        \
                             pathname)
