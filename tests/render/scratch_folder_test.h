#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace potential::program_run {

// A fresh folder per test, removed afterwards, so "nothing written" means an
// empty listing.
class ScratchFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "potential-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    std::string PathIn(const std::string& name) const { return (m_folder / name).string(); }

    std::filesystem::path m_folder;
};

} // namespace potential::program_run
