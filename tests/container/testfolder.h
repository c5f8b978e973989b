// A fresh folder per test for the file-level container tests, with byte helpers; removed
// afterwards, and any injected file fault switched off so it cannot leak into the next test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "faults.h"
#include "os.h"

using Bytes = std::vector<unsigned char>;

class TestFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        folder = std::filesystem::temp_directory_path() /
                 ("hushpad-" + std::string(test->test_suite_name()) + "-" + test->name() + "-" +
                  std::to_string(stamp));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        failfileoperation(0);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string path(const char* name) const { return (folder / name).string(); }
    static void put(const std::string& at, const Bytes& bytes) {
        std::ofstream(at, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    static Bytes get(const std::string& at) {
        std::ifstream in(at, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::filesystem::path folder;
};
