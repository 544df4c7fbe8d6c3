/*
 * Makes a uniquely named folder under the test home and later removes its whole tree, ignoring
 * errors on removal.
 */
#include "TempDir.h"
#include "TestMain.h"
#include <filesystem>
#include <stdexcept>
#include <stdlib.h>

TempDir::TempDir()
{
    std::string pattern = TestSupport::GetTestHome() + "/tmp.XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}
