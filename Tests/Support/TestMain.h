// Set-up shared by every test program.
#pragma once
#include <string>

namespace TestSupport {
// The private folder that HOME and the XDG folders of this test run point to.
const std::string& GetTestHome();
// Gives the test run its own HOME and XDG folders and the program's number locale.
void PrepareProcess();
// Makes every wxWidgets assertion a failure of the test that is running: wx otherwise only
// prints it and goes on, so a misuse of wx by our code would pass unseen.
void FailOnWxAsserts();
// Removes the private folder (kept when QS_KEEP_TEST_HOME is set).
void CleanupProcess();
} // namespace TestSupport
