// The feedback mail through a real SMTP relay on 127.0.0.1 (Debian's aiosmtpd, implicit TLS,
// a login), read back with Python's email package.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include "feedback/mail_format.h"
#include "lib/log.h"
#include "support/deployment_file.h"
#include "support/invoke.h"
#include "support/local_files.h"
#include "support/program_fixture.h"
#include "support/smtp_peer.h"
#include "support/test_ca.h"

namespace velmorant {
namespace {
namespace fs = std::filesystem;

// Sends feedback through the send_feedback command and reads the result from the relay's side.
// Table tests call the formatting helpers directly, while the FeedbackMail tests write a
// deployment file, run the command through ok() or err(), and then look at the mails the peer has
// recorded. Since configure() rewrites that file, it has to run before the command whose settings
// it changes. The peer keeps its mails for the length of a test, so tests that send several
// compare growing counts. The fixture also gathers log lines and searches them for the relay
// password when it is torn down.
constexpr const char* PASSWORD = "Relay-Pass-7f3k!";
constexpr const char* MAILBOX = "feedback@velmorant.example";

// Only the presence of a result is compared, not the parsed parts. Quoted local parts, letters
// beyond ASCII, address literals and dotless domains pass. A display name around the address, or a
// line break after it, must fail, because the text ends up in a mail header.
TEST(MailAddress, AddrSpecsAndWhatIsRefused) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"ann@acme.example", true},
      {"a.b+tag@mail.acme.example", true},
      {"\"ann smith\"@acme.example", true},
      {"jörg@bücher.example", true},
      {"ann@[192.0.2.1]", true},
      {"ann@localhost", true},
      {"", false},
      {"ann", false},
      {"@acme.example", false},
      {"ann@", false},
      {"ann@@acme.example", false},
      {"ann@acme..example", false},
      {".ann@acme.example", false},
      {"ann.@acme.example", false},
      {"ann smith@acme.example", false},
      {"Ann <ann@acme.example>", false},
      {"ann@acme.example\r\nBcc: x@evil.example", false},
      {"ann@acme.example>", false},
      {"\"ann@acme.example", false},
  };
  // The square brackets in the message make an empty text or stray blanks visible when a row
  // fails.
  for (const auto& c : cases) EXPECT_EQ(feedback::parse_address(c.text).has_value(), c.valid) << "[" << c.text << "]";
}

// A semicolon promises a parameter, so "image/png;" fails while "text/plain;charset=..." passes
// with or without a blank. A line break must fail for the same reason as in an address: the type
// is written into a part's header.
TEST(MailContentType, TypesWithParametersOnly) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {
      {"image/png", true},
      {"text/plain; charset=utf-8", true},
      {"text/plain;charset=\"utf-8\"", true},
      {"application/vnd.debian.binary-package", true},
      {"not a mime", false},
      {"image/", false},
      {"/png", false},
      {"image/png;", false},
      {"image/png\r\nBcc: x@evil.example", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(feedback::is_mime_type(c.text), c.valid) << "[" << c.text << "]";
}

// The key stays and its value becomes an empty string, even where the value is an object, as in
// the "deep" entry. The key must match exactly: "xTokenLike" keeps its text.
TEST(MailSettingsCopy, EveryTokenEmptiedAtAnyDepth) {
  Json settings = json::parse(R"({"widgets":{"items":[{"id":"w1","xToken":"tok-1"},{"id":"w2"}]},
    "dashboardPresets":[{"widgets":[{"xToken":"tok-2","deep":{"xToken":{"not":"text"}}}]}],"xTokenLike":"kept"})");
  Json copy = json::parse(feedback::settings_copy(settings));
  EXPECT_EQ(copy["widgets"]["items"][0]["xToken"], "");
  // An item that had no token must not gain an empty one.
  EXPECT_FALSE(copy["widgets"]["items"][1].contains("xToken"));
  EXPECT_EQ(copy["dashboardPresets"][0]["widgets"][0]["xToken"], "");
  EXPECT_EQ(copy["dashboardPresets"][0]["widgets"][0]["deep"]["xToken"], "");
  EXPECT_EQ(copy["xTokenLike"], "kept");
  EXPECT_EQ(feedback::settings_copy(Json::object()), "{}");
  // Indentation is two spaces per level. Comparing the whole text pins the layout, which a
  // comparison after parsing would not notice.
  EXPECT_EQ(feedback::settings_copy(json::parse(R"({"a":[1]})")), "{\n  \"a\": [\n    1\n  ]\n}");
}

class FeedbackMail : public test::ProgramTest {
 protected:
  // The body calls configure(), which needs the deployment file and the peer's port. Both are
  // ready by then, because members are built before the constructor body runs. The last argument
  // is the domain whose recipients the peer turns away with a 550 reply.
  FeedbackMail() : deployment(home.path() / "deployment.cfg"), peer(test::trusted_ca().server, "dashboard", PASSWORD, "refused.example") {
    configure({});
    // The sink captures this, so it must be removed before the fixture's members go; the
    // destructor does that first.
    log::set_sink([this](log::Level, const std::string& target, const std::string& message) {
      std::lock_guard<std::mutex> g(log_lock);
      log_lines.push_back(target + ": " + message);
    });
  }
  // Clearing the sink comes before reading log_lines, which is then read without the lock.
  // Checking here applies the password rule to the tests of this fixture without a line in their
  // bodies.
  ~FeedbackMail() override {
    log::set_sink({});
    for (const auto& line : log_lines) EXPECT_EQ(line.find(PASSWORD), std::string::npos) << line;
  }

  // Starts from a complete working set of values and lays the changes over it, so changes do not
  // add up from call to call: configure({{"SMTP_PASSWORD", "wrong-password"}}) followed by a call
  // that changes only TLS_CA_FILE has the right password again. An empty value is still written,
  // which is how the "not set" rows are made.
  void configure(std::map<std::string, std::string> changes) {
    std::map<std::string, std::string> s = {{"FEEDBACK_MAILBOX", MAILBOX},
                                            {"SMTP_RELAY_HOST", "127.0.0.1"},
                                            {"SMTP_RELAY_PORT", std::to_string(peer.port())},
                                            {"SMTP_USER", "dashboard"},
                                            {"SMTP_PASSWORD", PASSWORD},
                                            {"TLS_CA_FILE", test::trusted_ca().ca_file}};
    for (auto& [k, v] : changes) s[k] = v;
    deployment.write(s);
  }
  // The directory is created first because an ofstream does not create missing directories. The
  // stream is a temporary, closed at the end of its statement, so the text is on disk before the
  // command runs.
  void write_settings(const std::string& text) {
    fs::create_directories(home.settings_dir());
    std::ofstream(home.settings_dir() / "settings.json") << text;
  }
  // Values go in as given, with no trimming or checks, and attachments is plain Json so that a
  // test can pass a value of the wrong type.
  static Json payload(const std::string& name, const std::string& email, const std::string& subject,
                      const std::string& html, Json attachments = Json::array()) {
    return Json{{"displayName", name}, {"fromEmail", email}, {"subject", subject}, {"htmlBody", html},
                {"attachments", attachments}};
  }
  // Going through unsigned char keeps bytes above 0x7F positive: "é" in UTF-8 becomes [195, 169].
  // With a signed char they would turn negative and be refused as not fitting a u8.
  static Json bytes(const std::string& s) {
    Json list = Json::array();
    for (unsigned char c : s) list.push_back(static_cast<int>(c));
    return list;
  }
  // Runs a call that is expected to fail and returns its error text. The password check sits here
  // so that the tests using this helper get it without asking.
  std::string failure(Json p) {
    std::string text = err("send_feedback", {{"payload", p}});
    EXPECT_EQ(text.find(PASSWORD), std::string::npos) << text;
    return text;
  }

  test::DeploymentFile deployment;
  test::SmtpPeer peer;
  std::mutex log_lock;
  std::vector<std::string> log_lines;
};

// Holds one token in the widget list and one in a preset, the two places whose copies must come
// out empty. Both begin with "secret-", so one search covers them.
const char* SETTINGS = R"({"theme":"alcudia","widgets":{"count":1,"items":[{"id":"w1","kind":"html","url":"https://wall.example","xToken":"secret-wall-token"}]},
  "dashboardPresets":[{"id":"p1","name":"Studio","widgets":[{"id":"w1","kind":"html","xToken":"secret-preset-token"}]}]})";

TEST_F(FeedbackMail, MailsReachTheMailboxWithTheUserOnlyInReplyTo) {
  write_settings(SETTINGS);
  // Puts one line of 300,000 letters into the HTML, far above the 998 characters SMTP allows in a
  // line, so the limit checked on longestLine is really put to work.
  std::string picture = "<p>Look:</p><img src=\"data:image/png;base64," + std::string(300000, 'A') + "\">";
  // The length is given because the text contains zero bytes; without it the string would end at
  // the first one. The 16 bytes are 8 of signature, 4 before the name and the 4 letters IHDR.
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  struct Case {
    const char* what;
    Json payload;
    Json reply_to;                    // [[display name, address]] or []
    std::string subject;              // as decoded
    std::vector<std::vector<std::string>> attachments;  // type, filename, content, between the HTML and the settings
  } cases[] = {
      {"no address", payload("Ann", "", "Velmorant Dashboard: General", "<p>Hello</p>"), Json::array(),
       "Velmorant Dashboard: General", {}},
      {"blank name", payload("  ", "ann@acme.example", "Velmorant Dashboard: Question", "<p>Hi</p>"),
       Json::array({Json::array({"", "ann@acme.example"})}), "Velmorant Dashboard: Question", {}},
      {"padded address, a comma in the name", payload(" Ann, Acme ", "  ann@acme.example \t", "Velmorant Dashboard: Other", "<b>x</b>"),
       Json::array({Json::array({"Ann, Acme", "ann@acme.example"})}), "Velmorant Dashboard: Other", {}},
      {"two attachments, one without a valid type",
       payload("Ann", "ann@acme.example", "Velmorant Dashboard: Bug report", picture,
               Json::array({{{"name", "shot.png"}, {"mime", "image/png"}, {"data", bytes(png)}},
                            {{"name", "journal \"d\u00e9cembre\".txt"}, {"mime", "not a mime"}, {"data", bytes("caf\u00e9\n")}}})),
       Json::array({Json::array({"Ann", "ann@acme.example"})}), "Velmorant Dashboard: Bug report",
       {{"image/png", "shot.png", png}, {"text/plain", "journal \"d\u00e9cembre\".txt", "caf\u00e9\n"}}},
      {"French subject and name",
       payload("Zo\u00eb Durand, Soci\u00e9t\u00e9 G\u00e9n\u00e9rale", "zoe@societe.example",
               "Velmorant Dashboard : Rapport de bogue \u2014 \u00ab \u00e9cran noir \u00bb apr\u00e8s la mise \u00e0 jour du mur",
               "<p>\u00c9cran noir</p>"),
       Json::array({Json::array({"Zo\u00eb Durand, Soci\u00e9t\u00e9 G\u00e9n\u00e9rale", "zoe@societe.example"})}),
       "Velmorant Dashboard : Rapport de bogue \u2014 \u00ab \u00e9cran noir \u00bb apr\u00e8s la mise \u00e0 jour du mur", {}},
      {"line breaks cannot add headers",
       payload("Ann\r\nBcc: x@evil.example", "ann@acme.example", "Hi\r\nBcc: x@evil.example", "<p>x</p>",
               Json::array({{{"name", "a.txt\r\nBcc: x@evil.example"}, {"mime", "text/plain\r\nBcc: x@evil.example"},
                             {"data", bytes("x")}}})),
       Json::array({Json::array({"Ann  Bcc: x@evil.example", "ann@acme.example"})}), "Hi\r\nBcc: x@evil.example",
       {{"text/plain", "a.txt\r\nBcc: x@evil.example", "x"}}},
  };
  // Counts the mails already seen. The peer keeps earlier ones, so the mail of the current case is
  // the last, at this index.
  size_t index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(ok("send_feedback", {{"payload", c.payload}}), nullptr);
    auto mails = peer.mails();
    // Must stop the test when it fails, since the next line would read past the end of the list.
    ASSERT_EQ(mails.size(), index + 1);
    const Json& m = mails[index++];
    EXPECT_EQ(m["mailFrom"], MAILBOX);
    // This is the envelope recipient, which decides delivery; the To header below is checked
    // separately because the two need not agree.
    EXPECT_EQ(m["rcptTos"], Json::array({MAILBOX}));
    EXPECT_EQ(m["from"], Json::array({Json::array({"Velmorant Dashboard", MAILBOX})}));
    EXPECT_EQ(m["to"], Json::array({Json::array({"Velmorant Dashboard", MAILBOX})}));
    EXPECT_EQ(m["replyTo"], c.reply_to);
    // Comparing with a list of one also proves that the header occurs once. In the line-break case
    // the decoded subject still holds its CR and LF, carried inside the encoded value, whereas in
    // the Reply-To name each of the two becomes a space: "Ann  Bcc: ...".
    EXPECT_EQ(m["headers"]["Subject"], Json::array({c.subject}));
    EXPECT_EQ(m["headers"]["Date"].size(), 1u);
    ASSERT_EQ(m["headers"]["Message-ID"].size(), 1u);
    EXPECT_NE(m["headers"]["Message-ID"][0].get<std::string>().find("@velmorant.example>"), std::string::npos);
    EXPECT_FALSE(m["headers"].contains("Bcc"));
    EXPECT_EQ(m["type"], "multipart/mixed");
    EXPECT_EQ(m["defects"], Json::array());
    EXPECT_LE(m["longestLine"].get<int>(), 100) << "long lines are encoded";

    const Json& parts = m["parts"];
    // The HTML comes first and the settings last, hence the two extra parts: the case with two
    // attachments has four parts, its attachments at 1 and 2.
    ASSERT_EQ(parts.size(), c.attachments.size() + 2);
    EXPECT_EQ(parts[0]["type"], "text/html");
    EXPECT_EQ(parts[0]["charset"], "utf-8");
    EXPECT_EQ(parts[0]["disposition"], nullptr);
    EXPECT_EQ(test::base64_decode(parts[0]["data"]), c.payload["htmlBody"].get<std::string>());
    for (size_t i = 0; i < c.attachments.size(); ++i) {
      const Json& p = parts[i + 1];
      EXPECT_EQ(p["type"], c.attachments[i][0]);
      EXPECT_EQ(p["disposition"], "attachment");
      EXPECT_EQ(p["filename"], c.attachments[i][1]);
      EXPECT_EQ(test::base64_decode(p["data"]), c.attachments[i][2]);
    }
    const Json& s = parts.back();
    EXPECT_EQ(s["type"], "application/json");
    EXPECT_EQ(s["charset"], "utf-8");
    EXPECT_EQ(s["filename"], "settings.json");
    std::string attached = test::base64_decode(s["data"]);
    Json doc = json::parse(attached);
    EXPECT_EQ(doc["widgets"]["items"][0]["xToken"], "");
    EXPECT_EQ(doc["dashboardPresets"][0]["widgets"][0]["xToken"], "");
    EXPECT_EQ(doc["widgets"]["items"][0]["url"], "https://wall.example");
    EXPECT_NE(attached.find("\n  \""), std::string::npos) << "pretty JSON";
    EXPECT_EQ(peer.raw(index - 1).find("secret-"), std::string::npos);
  }
  // In the fourth mail part 1 is the picture and part 2 the journal, whose type "not a mime" was
  // replaced by text/plain. That replacement has to name a charset, or the reader could not know
  // how to read "décembre" and "café".
  EXPECT_EQ(peer.mails()[3]["parts"][2]["charset"], "utf-8");
  // The tokens stay on disk.
  std::string disk = test::slurp(home.settings_dir() / "settings.json");
  // Emptying applies to the mailed copy; writing it back would cost the user the tokens of the
  // widgets.
  EXPECT_NE(disk.find("secret-wall-token"), std::string::npos);
  EXPECT_NE(disk.find("secret-preset-token"), std::string::npos);
}

// No write_settings() here, so there is no file to attach and the settings part still arrives, as
// "{}". The array form gives the fields in the order displayName, fromEmail, subject, htmlBody,
// attachments.
TEST_F(FeedbackMail, WithoutASettingsFileTheAttachmentIsAnEmptyObject) {
  // A record may come as an array of its values.
  ASSERT_EQ(ok("send_feedback", {{"payload", Json::array({"Ann", "ann@acme.example", "Hi", "<p>x</p>", Json::array()})}}),
            nullptr);
  auto mails = peer.mails();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(test::base64_decode(mails[0]["parts"].back()["data"]), "{}");
}

// The rows go from faults in the user's address, through faults in the deployment settings, to
// refusals met at the relay. User addresses are trimmed before they are quoted: "
// ann@@acme.example " is reported without its blanks.
TEST_F(FeedbackMail, FailuresNameTheirCauseAndSendNothing) {
  Json good = payload("Ann", "ann@acme.example", "Hi", "<p>x</p>");
  struct Case {
    const char* what;
    std::map<std::string, std::string> deployment;
    Json payload;
    std::string error;  // the start of the rejection
  } cases[] = {
      {"user address does not parse", {}, payload("Ann", "  ann@@acme.example ", "Hi", "x"),
       "Invalid e-mail address: 'ann@@acme.example'"},
      {"user address with a header after it", {}, payload("Ann", "ann@acme.example\r\nBcc: x@evil.example", "Hi", "x"),
       "Invalid e-mail address: 'ann@acme.example\r\nBcc: x@evil.example'"},
      {"mailbox does not parse", {{"FEEDBACK_MAILBOX", "feedback at velmorant"}}, good,
       "FEEDBACK_MAILBOX is not a valid e-mail address: 'feedback at velmorant'"},
      {"mailbox not set", {{"FEEDBACK_MAILBOX", ""}}, good, "FEEDBACK_MAILBOX is not set in the deployment settings ("},
      {"relay not set", {{"SMTP_RELAY_HOST", ""}}, good, "SMTP_RELAY_HOST is not set in the deployment settings ("},
      {"bad port", {{"SMTP_RELAY_PORT", "465x"}}, good, "SMTP_RELAY_PORT is not a port number: \"465x\""},
      {"wrong password", {{"SMTP_PASSWORD", "wrong-password"}}, good, "mail relay 127.0.0.1:"},
      {"foreign authority", {{"TLS_CA_FILE", test::foreign_ca().ca_file}}, good, "mail relay 127.0.0.1:"},
      {"relay refuses the mailbox", {{"FEEDBACK_MAILBOX", "feedback@refused.example"}}, good, "mail relay 127.0.0.1:"},
      {"nobody listens", {{"SMTP_RELAY_PORT", std::to_string(test::free_port())}}, good, "mail relay 127.0.0.1:"},
  };
  for (const auto& c : cases) {
    configure(c.deployment);
    std::string text = failure(c.payload);
    // Searching backwards from position 0 can match nowhere but at the start, so a result of 0
    // means that the text begins with the expected words.
    EXPECT_EQ(text.rfind(c.error, 0), 0u) << c.what << ": " << text;
  }
  EXPECT_TRUE(peer.mails().empty());
}

// Three steps fail in turn: login, certificate check, recipient. A configure() call puts the other
// values back, so one thing is wrong at a time.
TEST_F(FeedbackMail, RelayRefusalsCarryTheClientsReason) {
  configure({{"SMTP_PASSWORD", "wrong-password"}});
  EXPECT_NE(failure(payload("Ann", "", "Hi", "x")).find("Login denied"), std::string::npos);
  configure({{"TLS_CA_FILE", test::foreign_ca().ca_file}});
  EXPECT_NE(failure(payload("Ann", "", "Hi", "x")).find("certificate"), std::string::npos);
  configure({{"FEEDBACK_MAILBOX", "feedback@refused.example"}});
  EXPECT_NE(failure(payload("Ann", "", "Hi", "x")).find("550"), std::string::npos);
  EXPECT_TRUE(peer.mails().empty());
}

// The relay's own words stay in the failure, whichever step it refused.
TEST_F(FeedbackMail, RelayRefusalsKeepTheRelaysReply) {
  // The recipient and login rows fail through the deployment settings; the DATA row uses a good
  // deployment and a subject that the peer refuses. Its content has then been sent, yet it must
  // not count among the peer's mails.
  struct Case {
    const char* what;
    std::map<std::string, std::string> deployment;
    std::string subject;
    std::string reply;
  } cases[] = {
      {"the recipient", {{"FEEDBACK_MAILBOX", "feedback@refused.example"}}, "Hi", "550 5.1.1 No such mailbox here"},
      {"the message at DATA", {}, test::SmtpPeer::REFUSED_SUBJECT, "554 5.7.1 Message refused as spam"},
      {"the login", {{"SMTP_PASSWORD", "wrong-password"}}, "Hi", "535 5.7.8 Authentication credentials invalid"},
  };
  for (const auto& c : cases) {
    configure(c.deployment);
    std::string text = failure(payload("Ann", "", c.subject, "x"));
    EXPECT_EQ(text.rfind("mail relay 127.0.0.1:" + std::to_string(peer.port()) + ": ", 0), 0u) << c.what << ": " << text;
    EXPECT_NE(text.find("(the relay said: " + c.reply + ")"), std::string::npos) << c.what << ": " << text;
  }
  EXPECT_TRUE(peer.mails().empty());
}

// A mail larger than relays accept is refused before it is built or the relay is reached (here
// nobody listens at the relay's port): its size as sent counts, so a picture's Base64 inside the
// HTML or letters beyond ASCII weigh what they weigh once encoded.
TEST_F(FeedbackMail, AMailLargerThanRelaysAcceptIsRefusedBeforeItIsBuilt) {
  // With nobody listening, the error tells how far the command came: a size message means it
  // stopped before connecting, "mail relay" means the size was accepted.
  configure({{"SMTP_RELAY_PORT", std::to_string(test::free_port())}});
  std::string e_acute = "\u00e9";
  std::string accents;
  for (int i = 0; i < 3'000'000; ++i) accents += e_acute;  // 6 MB, 18 MB and more as quoted-printable
  // In quoted-printable a full line is 75 characters, "=" and CRLF, so 26,000,000 letters grow to
  // about 27.04 million bytes, reported as 28 MB. The accents row doubles the text: 6 million
  // letters of 6 bytes make 36 million, and line breaks bring it to 38 MB. The 20 MB picture stays
  // near 21 MB.
  struct Case {
    const char* what;
    std::string html;
    std::string error;  // the start of the rejection
  } cases[] = {
      {"a 26 MB picture", "<img src=\"data:image/png;base64," + std::string(26'000'000, 'A') + "\">",
       "the feedback mail would be 28 MB as sent, more than the 25 MB that mail relays accept: send fewer or smaller pictures"},
      {"letters beyond ASCII", accents + accents, "the feedback mail would be 38 MB as sent, more than the 25 MB"},
      {"a 20 MB picture goes to the relay", "<img src=\"data:image/png;base64," + std::string(20'000'000, 'A') + "\">",
       "mail relay 127.0.0.1:"},
  };
  for (const auto& c : cases) {
    std::string text = failure(payload("Ann", "", "Hi", c.html));
    EXPECT_EQ(text.rfind(c.error, 0), 0u) << c.what << ": " << text.substr(0, 300);
  }
  EXPECT_EQ(feedback::base64_size(0), 0u);
  EXPECT_EQ(feedback::base64_size(57), 78u);   // one full line of 76 and its CRLF
  // One byte more than a full line starts a second one: 78 for the first, then a padded group of 4
  // and its CRLF, 84 together.
  EXPECT_EQ(feedback::base64_size(58), 84u);
  // The terms follow the input: "a" stays 1 byte, "=" becomes "=3D", the newline becomes CRLF, and
  // the two bytes of "é" take 3 each, 12 in total.
  EXPECT_EQ(feedback::quoted_printable_size("a=\n\xc3\xa9"), 1u + 3 + 2 + 6);
}

TEST_F(FeedbackMail, AMalformedPayloadIsRefusedBeforeAnythingIsSent) {
  // These errors are compared in full, not by their start, so the wording is part of what callers
  // see.
  const std::string prefix = "invalid args `payload` for command `send_feedback`: ";
  Json no_subject = payload("Ann", "", "Hi", "x");
  no_subject.erase("subject");
  struct Case {
    // Rows break the payload from the outside in: a missing field, a wrong type for the record,
    // for the list, for one attachment, and then bytes outside 0 to 255. The last one gives three
    // values by position, which leaves htmlBody without one.
    Json payload;
    std::string reason;
  } cases[] = {
      {no_subject, "missing field `subject`"},
      {"text", "invalid type: string \"text\", expected struct FeedbackPayload"},
      {nullptr, "invalid type: null, expected struct FeedbackPayload"},
      {payload("Ann", "", "Hi", "x", Json::object()), "invalid type: map, expected a sequence"},
      {payload("Ann", "", "Hi", "x", Json::array({7})), "invalid type: integer `7`, expected struct FeedbackAttachment"},
      {payload("Ann", "", "Hi", "x", Json::array({{{"name", "a"}, {"mime", "text/plain"}}})), "missing field `data`"},
      {payload("Ann", "", "Hi", "x", Json::array({{{"name", "a"}, {"mime", "text/plain"}, {"data", Json::array({1, 256})}}})),
       "invalid value: integer `256`, expected u8"},
      {payload("Ann", "", "Hi", "x", Json::array({{{"name", "a"}, {"mime", "text/plain"}, {"data", Json::array({-1})}}})),
       "invalid value: integer `-1`, expected u8"},
      {Json::array({"Ann", "", "Hi"}), "invalid length 3, expected more fields"},
  };
  for (const auto& c : cases) EXPECT_EQ(err("send_feedback", {{"payload", c.payload}}), prefix + c.reason) << c.payload.dump();
  // Here the payload key itself is absent, which gives a message of its own after the same prefix.
  EXPECT_EQ(err("send_feedback"), "invalid args `payload` for command `send_feedback`: command send_feedback missing required key payload");

  // A key given twice, read as command arguments are: in the page's message and in
  // velmorant-invoke alike.
  struct Twice {
    // Kept as text because an ordinary Json object holds one value per key, so the repeated key
    // would be lost before the command saw it.
    std::string args;
    std::string reason;
  } twice[] = {
      {R"({"payload": {"displayName": "A", "displayName": "B", "fromEmail": "", "subject": "Hi", "htmlBody": "x", "attachments": []}})",
       "duplicate field `displayName`"},
      {R"({"payload": {"displayName": "A", "fromEmail": "", "subject": "Hi", "htmlBody": "x", "htmlBody": "y", "attachments": []}})",
       "duplicate field `htmlBody`"},
      {R"({"payload": {"displayName": "A", "fromEmail": "", "subject": "Hi", "htmlBody": "x",
                       "attachments": [{"name": "a", "mime": "text/plain", "name": "b", "data": [1]}]}})",
       "duplicate field `name`"},
  };
  for (const auto& t : twice) {
    EXPECT_EQ(err("send_feedback", json::parse_keeping_duplicates(t.args)), prefix + t.reason);
    // Hands the same text to the separate program: it must exit with 1 and print the same message,
    // followed by a newline.
    test::Outcome run = test::invoke(home.path(), "send_feedback", t.args);
    EXPECT_EQ(run.code, 1) << run.err;
    EXPECT_EQ(run.err, prefix + t.reason + "\n");
  }
  EXPECT_TRUE(peer.mails().empty());
}

}  // namespace
}  // namespace velmorant
