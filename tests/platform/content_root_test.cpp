// The content check resolves files below the content root, not below the working directory.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/recorder.hpp"

TEST(ContentCheck, TheGameContentIsValidFromAnyWorkingDirectory) {
    testing_support::TempDir elsewhere;
    std::string cmd = "cd '" + elsewhere.path() +
                      "' && '" DESKWORK_BINARY "' --check-content '" DESKWORK_SOURCE_DIR "/content' >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "sound clips named by the scenes are looked for below the working directory";
}
