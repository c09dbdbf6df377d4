// The deployment settings file: its lines, and where it is looked for.
#include <gtest/gtest.h>

#include "deployment/deployment.h"
#include "support/deployment_file.h"
#include "support/temp_home.h"

namespace velmorant {
namespace {

// The text mixes CRLF and LF ends, blanks round the equals sign, an indented comment, a line
// without an equals sign, an unknown key and a last line with no newline. None of these may spoil
// the keys around them.
TEST(DeploymentSettings, ReadsTheKnownKeysOfKeyValueLines) {
  auto s = deployment::parse(
      "# the maker's servers\r\n"
      "UPDATE_VERSION_URL = https://updates.example/updates/dashboard/version.txt\r\n"
      "UPDATE_INSTALLER_URL=https://updates.example/Velmorant_Dashboard_Setup.deb\n"
      "  # FEEDBACK_MAILBOX=commented@example\n"
      "FEEDBACK_MAILBOX=feedback@velmorant.example\n"
      "FEEDBACK_MAILBOX=second@velmorant.example\n"
      "SMTP_RELAY_HOST=\n"
      "SMTP_RELAY_HOST=relay.example\n"
      "no equals sign here\n"
      "SMTP_USER=dash board\n"
      "SMTP_PASSWORD= p=a#ss \n"
      "OTHER_KEY=x\n"
      "TLS_CA_FILE=/etc/ssl/roots.pem");
  EXPECT_EQ(s.update_version_url, "https://updates.example/updates/dashboard/version.txt");
  EXPECT_EQ(s.update_installer_url, "https://updates.example/Velmorant_Dashboard_Setup.deb");
  EXPECT_EQ(s.feedback_mailbox, "feedback@velmorant.example");  // the first line wins
  EXPECT_EQ(s.smtp_relay_host, "");                              // also when it is empty
  EXPECT_EQ(s.smtp_relay_port, "");
  EXPECT_EQ(s.smtp_user, "dash board");
  // The line splits at its first equals sign and only the outer blanks go, so " p=a#ss " becomes
  // "p=a#ss"; a hash inside a value starts no comment.
  EXPECT_EQ(s.smtp_password.expose(), "p=a#ss");
  EXPECT_EQ(s.tls_ca_file, "/etc/ssl/roots.pem");
}

TEST(DeploymentSettings, TheVariableMovesTheFileAndAMissingOneLeavesEverythingEmpty) {
  test::TempHome home;
  // The environment belongs to the whole process, so a value inherited from outside would hide the
  // default path checked next.
  unsetenv(deployment::PATH_VARIABLE);
  EXPECT_EQ(deployment::path(), "/etc/velmorant-dashboard/deployment.cfg");
  {
    test::DeploymentFile file(home.path() / "deployment.cfg");
    EXPECT_EQ(deployment::path(), file.path().string());
    // Nothing has been written yet, so the load yields empty settings instead of failing.
    EXPECT_EQ(deployment::load().update_version_url, "");
    file.write({{"UPDATE_VERSION_URL", "https://updates.example/v.txt"}});
    // The second load sees the new text, so the result of the first is not kept.
    EXPECT_EQ(deployment::load().update_version_url, "https://updates.example/v.txt");
  }
  // A variable that is set but empty counts as unset.
  setenv(deployment::PATH_VARIABLE, "", 1);
  EXPECT_EQ(deployment::path(), "/etc/velmorant-dashboard/deployment.cfg");
  unsetenv(deployment::PATH_VARIABLE);
}

}  // namespace
}  // namespace velmorant
