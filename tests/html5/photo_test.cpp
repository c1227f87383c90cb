// The photo of an Html5 entry: the modify form sends a JPEG file (or asks
// for the photo's removal) as a multipart form, a file that is no JPEG or
// is too large changes nothing, and the information page shows the photo
// beside the name.

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "CgiRun.h"
#include "Config.h"
#include "Directory.h"
#include "Expect.h"
#include "tests/update/ChangeTests.h"

namespace quorlex::test {
namespace {

const Directory& directory() { return Directory::fixture(); }

std::string sampleJpeg(const char* name)
{
    // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string
    // and no error, which is why the upload test checks the size before it goes on.
    std::ifstream file(std::string(QUORLEX_SOURCE_DIR) + "/sample/photos/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The smallest PNG file's first bytes: a signature and the IHDR chunk.
const std::string kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89", 33);

// Each delimiter line puts two more hyphens in front of this. The text must not occur in any value
// or file sent, as the body would be split there.
constexpr const char* kBoundary = "----quorlex-test-7f3a9c1e5b";

// The fields as a browser posts a multipart form, with the file (when one
// is given) under "photofile".
std::string multipartBody(const Fields& fields, const std::optional<std::string>& file,
                          const std::string& fileName = "portrait.jpg")
{
    std::string body;
    for (const auto& [name, value] : fields) {
        body += std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
                value + "\r\n";
    }
    // The part is written even without a file, with an empty name and no content, as a browser
    // does for an empty file input. Any file given is declared as image/jpeg, so a PNG can be
    // refused only by its content.
    body += std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"photofile\"; filename=\"" +
            (file ? fileName : "") + "\"\r\nContent-Type: " + (file ? "image/jpeg" : "application/octet-stream") +
            "\r\n\r\n" + file.value_or("") + "\r\n";
    return body + "--" + kBoundary + "--\r\n";
}

class Photo : public ::testing::Test {
protected:
    // An empty photoLine leaves the directive out. The mobile field gives the tests an ordinary
    // value to change in the same form as the photo, and the change records go to the test's own
    // work directory.
    std::string config(const std::string& photoLine = "PhotoAttribute:jpegPhoto") const
    {
        Config config;
        config.setting("PageType:Html5").setting("ChangeRecordDirectory:" + work.file("records"));
        if (!photoLine.empty()) {
            config.setting(photoLine);
        }
        return config.field("field:mobile:F:F:Mobile:mobile:F:T:T:20:0:TEL;CELL:F").text();
    }

    // The modify form as the browser would post it, with the password.
    Fields shownForm(const std::string& cn, const std::string& configText) const
    {
        // The controls are read from the page itself, so the post carries the fields and values
        // the program put there. Only the password is filled in, as a user would do.
        const CgiResult page = get(form({{"createupdateform", cn}, {"quorlexdomain", "test"}}), configText);
        EXPECT_EQ(statusOf(page), "200") << page.out;
        Fields fields = formControls(page.body());
        control(fields, "updatepassword", 0) = "adminpw";
        return fields;
    }

    CgiResult postPhoto(const Fields& fields, const std::optional<std::string>& file, const std::string& configText,
                        const std::vector<std::pair<std::string, std::string>>& environment = {}) const
    {
        CgiRequest request;
        request.method = "POST";
        request.body = multipartBody(fields, file);
        // The header has to name the boundary that multipartBody used, without the two hyphens the
        // delimiter lines add, or the program could not find the parts.
        request.contentType = std::string("multipart/form-data; boundary=") + kBoundary;
        request.config = configText;
        request.environment = environment;
        return runCgi(request);
    }

    std::vector<std::string> photos(const ScratchEntry& entry) const
    {
        return directory().values(entry.dn(), "jpegPhoto");
    }

    WorkDir work;
};

TEST_F(Photo, TheFormUploadsOnlyWithTheDirective)
{
    const std::string cn = uniqueName("Photo Form");
    const ScratchEntry entry = ScratchEntry::person(cn);
    const CgiResult page = get(form({{"createupdateform", cn}, {"quorlexdomain", "test"}}), config());
    EXPECT_IN_ORDER(page.body(),
                    {"<form class=\"change-form\" method=\"post\" action=\"/cgi-bin/quorlex.cgi\" "
                     "enctype=\"multipart/form-data\">",
                     "<label for=\"photofile\">Change photo</label><input type=\"file\" id=\"photofile\" "
                     "name=\"photofile\" accept=\"image/jpeg\">\n"
                     "<label for=\"removephoto\">Remove photo</label><input type=\"checkbox\" id=\"removephoto\" "
                     "name=\"removephoto\" value=\"T\">\n",
                     "<button type=\"submit\">Save changes</button>"});
    const CgiResult plain = get(form({{"createupdateform", cn}, {"quorlexdomain", "test"}}), config(""));
    // The tag closes right after the action, so without the directive there is no enctype and the
    // form is posted in the default encoding.
    EXPECT_IN_ORDER(plain.body(), {"<form class=\"change-form\" method=\"post\" action=\"/cgi-bin/quorlex.cgi\">"});
    EXPECT_EQ(plain.body().find("photofile"), std::string::npos);
}

TEST_F(Photo, AJpegRoundTripsAndIsShownBesideTheName)
{
    const std::string cn = uniqueName("Photo Upload");
    const ScratchEntry entry = ScratchEntry::person(cn, {{"mobile", "+46 70 111"}});
    const std::string jpeg = sampleJpeg("mei.tanaka.jpg");
    ASSERT_GT(jpeg.size(), 1000u);
    Fields fields = shownForm(cn, config());
    // The number changes in the same post, which shows that text fields arrive through the
    // multipart form along with the file.
    control(fields, "mobile", 0) = "+46 70 222";
    const CgiResult posted = postPhoto(fields, jpeg, config());
    // 303 sends the browser on to the result with a GET, so reloading that page does not post the
    // change again.
    EXPECT_EQ(statusOf(posted), "303") << posted.out;
    EXPECT_EQ(photos(entry), std::vector<std::string>{jpeg});
    EXPECT_EQ(directory().values(entry.dn(), "mobile"), std::vector<std::string>{"+46 70 222"});

    const CgiResult info = get(form({{"info", cn}, {"quorlexdomain", "test"}}), config());
    // The policy has to allow data: for images because the photo is written into the page itself.
    // The "/9j/" below is base64 for FF D8 FF, the first three bytes of a JPEG file.
    EXPECT_IN_ORDER(info.headers(), {"img-src 'self' data:;"});
    EXPECT_IN_ORDER(info.body(), {"<h1>", "</h1>\n<img class=\"portrait\" src=\"data:image/jpeg;base64,/9j/",
                                  "\" alt=\"" + cn + "\">", "<dl class=\"entry\">"});
    // Without the directive the information page shows no photo.
    EXPECT_EQ(get(form({{"info", cn}, {"quorlexdomain", "test"}}), config("")).body().find("<img class=\"portrait\""),
              std::string::npos);

    // An empty file input leaves the photo; the remove box takes it away.
    Fields again = shownForm(cn, config());
    EXPECT_EQ(statusOf(postPhoto(again, std::nullopt, config())), "303");
    EXPECT_EQ(photos(entry), std::vector<std::string>{jpeg});
    // Added by hand as a browser sends a ticked box; an unticked one is not sent at all.
    again.emplace_back("removephoto", "T");
    EXPECT_EQ(statusOf(postPhoto(again, std::nullopt, config())), "303");
    EXPECT_EQ(photos(entry), std::vector<std::string>{});
    EXPECT_EQ(get(form({{"info", cn}, {"quorlexdomain", "test"}}), config()).body().find("<img class=\"portrait\""),
              std::string::npos);
}

TEST_F(Photo, AFileThatIsNoJpegOrTooLargeChangesNothing)
{
    const std::string cn = uniqueName("Photo Refused");
    const std::string jpeg = sampleJpeg("olivia.hart.jpg");
    const ScratchEntry entry = ScratchEntry::person(cn, {{"mobile", "+46 70 111"}, {"jpegPhoto", jpeg}});
    // The PNG is only 33 bytes long, so its content alone refuses it. The second file begins like
    // a JPEG and has 4 + 256 * 1024 - 3 = 262145 bytes, one more than 256 KiB. The third is a real
    // picture, refused only because the directive's last part lowers the limit to 1000 bytes.
    const struct {
        const char* what;
        std::string config;
        std::string file;
        const char* message;
    } cases[] = {
        {"a PNG named .jpg", config(), kPng, "Photo: the file is not a JPEG picture; please choose a JPEG file."},
        {"over the default limit", config(), "\xff\xd8\xff\xe0" + std::string(256 * 1024 - 3, 'x'),
         "Photo: the file is larger than 256 KiB; please choose a smaller one."},
        {"over the domain's limit", config("PhotoAttribute:jpegPhoto:1000"), jpeg,
         "Photo: the file is larger than 1000 bytes; please choose a smaller one."},
    };
    for (const auto& c : cases) {
        Fields fields = shownForm(cn, c.config);
        control(fields, "mobile", 0) = "+46 70 999";
        // The remove box is ticked as well: when the file is refused, the removal must not be
        // carried out on its own.
        fields.emplace_back("removephoto", "T");
        const CgiResult refused = postPhoto(fields, c.file, c.config);
        EXPECT_EQ(statusOf(refused), "400") << c.what;
        // The form comes back with what was typed and the message beside the file input.
        EXPECT_IN_ORDER(refused.body(),
                        {"<h1>The photo was not accepted</h1>", c.message, "value=\"+46 70 999\"",
                         "<input type=\"file\" id=\"photofile\" name=\"photofile\" accept=\"image/jpeg\" "
                         "aria-describedby=\"photofile-note\" aria-invalid=\"true\">",
                         std::string("<p class=\"field-note\" id=\"photofile-note\">") + c.message + "</p>",
                         "name=\"removephoto\" value=\"T\" checked>"})
            << c.what;
        // The photo and the number must both be as before, because a refused file stops the whole
        // change and not just its own part.
        EXPECT_EQ(photos(entry), std::vector<std::string>{jpeg}) << c.what;
        EXPECT_EQ(directory().values(entry.dn(), "mobile"), std::vector<std::string>{"+46 70 111"}) << c.what;
    }
}

TEST_F(Photo, AMultipartChangeFromAnotherSiteOrByGetIsRefused)
{
    const std::string cn = uniqueName("Photo Foreign");
    const ScratchEntry entry = ScratchEntry::person(cn);
    const Fields fields = shownForm(cn, config());
    // The form and its password are the same as in a post that succeeds, so the foreign Origin
    // header alone accounts for the 403.
    const CgiResult foreign =
        postPhoto(fields, sampleJpeg("jose.ortega.jpg"), config(), {{"HTTP_ORIGIN", "https://attacker.example"}});
    EXPECT_EQ(statusOf(foreign), "403");
    EXPECT_EQ(photos(entry), std::vector<std::string>{});
    CgiRequest byGet;
    // The same fields, password included, now stand in the query string. A change must not be made
    // by following a link, so the method alone gives 405.
    byGet.query = formBody(fields) + "&removephoto=T";
    byGet.config = config();
    EXPECT_EQ(statusOf(runCgi(byGet)), "405");
}

TEST_F(Photo, TheClassicPagesIgnoreTheDirective)
{
    // Bob Smithers of the fixture holds a JPEG photo.
    for (const char* type : {"HtmlExtra", "HtmlMinimal", "WmlMinimal"}) {
        const std::string query = form({{"info", "Bob Smithers"}, {"quorlexdomain", "test"}});
        // The two configurations differ in one line only, so comparing the whole output, headers
        // included, shows any effect of the directive on an entry that does hold a photo.
        Config with;
        with.setting(std::string("PageType:") + type).setting("PhotoAttribute:jpegPhoto");
        Config without;
        without.setting(std::string("PageType:") + type);
        EXPECT_EQ(get(query, with.text()).out, get(query, without.text()).out) << type;
    }
}

} // namespace
} // namespace quorlex::test
