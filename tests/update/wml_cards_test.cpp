// The modify form and the delete confirmation as WML cards: a phone posts
// exactly what their postfields name, which must be the keys and values of
// the HTML forms, and the directory changes as through the HTML form. Every
// deck also goes through xmllint (CgiRun), so the hostile values here show
// that the cards stay well-formed.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChangeTests.h"
#include "CgiRun.h"
#include "Config.h"
#include "Directory.h"
#include "Expect.h"

namespace quorlex::test {
namespace {

const Directory& directory() { return Directory::fixture(); }

Config cardConfig(const std::string& pageType)
{
    Config config;
    config.setting("PageType:" + pageType)
        .setting("DeleteEntry:T")
        .setting("UpdateDnInput:T")
        .setting("UpdateDefaultDisplayDn:T")
        .setting("DefaultDisplayDn:admin")
        .setting("SearchBase:dc=example,dc=org"); // Admin Id "admin" binds as cn=admin,dc=example,dc=org
    return config;
}

std::vector<std::string> names(const Fields& fields)
{
    std::vector<std::string> result;
    for (const auto& [name, value] : fields) {
        result.push_back(name);
    }
    return result;
}

// The HTML form's keys and values as a browser posts them, the typed values
// put in.
Fields htmlPost(const std::string& page, const Fields& typed)
{
    Fields fields = formInputs(page);
    for (auto& [name, value] : fields) {
        for (const auto& [input, text] : typed) {
            if (input == name) {
                value = text;
            }
        }
    }
    return fields;
}

TEST(WmlCards, ModifyCardPostsWhatTheHtmlFormPosts)
{
    const std::string cn = uniqueName("Card $5 & <b>");
    const ScratchEntry person = ScratchEntry::person(
        cn, {{"description", "Costs $(price) & <more> 'quoted'"}, {"telephoneNumber", "+1 555 0401"},
             {"mail", "first@example.org"}, {"mail", "second@example.org"}});
    ASSERT_TRUE(person.added());
    const auto modifyForm = [&](const std::string& pageType) {
        return get(form({{"quorlexdomain", Config::domain}, {"createupdateform", cn}}), cardConfig(pageType));
    };
    const CgiResult deck = modifyForm("WmlMinimal");
    const CgiResult page = modifyForm("HtmlExtra");
    ASSERT_TRUE(deck.exitedWith(0)) << deck;
    // Two mail values: not editable here, no key; the card says so too.
    EXPECT_IN_ORDER(deck.body(), {"E-mail: (not editable here)<br/>"});
    EXPECT_IN_ORDER(deck.body(), {"value=\"Costs $$(price) &amp; &lt;more&gt; &#39;quoted&#39;\"/>"});

    const std::string phone = cardInput(deck.body(), "Telephone");
    const std::string password = cardInput(deck.body(), "Password");
    ASSERT_FALSE(phone.empty()) << deck.body();
    ASSERT_FALSE(password.empty()) << deck.body();
    const Fields posted = cardPostfields(deck.body(), {{phone, "+1 555 0499"}, {password, "adminpw"}});
    const Fields expected =
        htmlPost(page.body(), {{"telephoneNumber", "+1 555 0499"}, {"updatepassword", "adminpw"}});
    EXPECT_EQ(expected, posted);
    EXPECT_EQ((std::vector<std::string>{"quorlexdomain", "sn", "shown_sn", "givenName", "shown_givenName", "telephoneNumber", "shown_telephoneNumber",
                                        "street", "shown_street", "l", "shown_l", "st", "shown_st", "postalCode",
                                        "shown_postalCode", "c", "shown_c", "labeledURI", "shown_labeledURI",
                                        "description", "shown_description", "updatebinddn", "updatepassword",
                                        "entrydn", "ldapcn"}),
              names(posted));

    const CgiResult update = postForm(posted, cardConfig("WmlMinimal"));
    ASSERT_TRUE(update.exitedWith(0)) << update;
    EXPECT_EQ(std::vector<std::string>{"+1 555 0499"}, directory().values(person.dn(), "telephoneNumber"));
    EXPECT_EQ(std::vector<std::string>{"Costs $(price) & <more> 'quoted'"},
              directory().values(person.dn(), "description"));
    EXPECT_EQ((std::vector<std::string>{"first@example.org", "second@example.org"}),
              directory().values(person.dn(), "mail"));
}

TEST(WmlCards, DeleteCardPostsWhatTheHtmlFormPosts)
{
    // A DN that a second decoding would change, with "$" and markup in it.
    const ScratchEntry person = ScratchEntry::person(uniqueName("Rate 100%41 $x <&>"));
    ASSERT_TRUE(person.added());
    const auto confirmation = [&](const std::string& pageType) {
        return get(form({{"quorlexdomain", Config::domain}, {"createdeleteform", person.dn()}}),
                   cardConfig(pageType));
    };
    const CgiResult deck = confirmation("WmlMinimal");
    ASSERT_TRUE(deck.exitedWith(0)) << deck;
    const Fields posted = cardPostfields(deck.body(), {{"deletepassword", "adminpw"}});
    EXPECT_EQ(htmlPost(confirmation("HtmlExtra").body(), {{"deletepassword", "adminpw"}}), posted);
    EXPECT_EQ((std::vector<std::string>{"quorlexdomain", "deletepassword", "delentry"}), names(posted));

    const CgiResult deletion = postForm(posted, cardConfig("WmlMinimal"));
    ASSERT_TRUE(deletion.exitedWith(0)) << deletion;
    EXPECT_FALSE(directory().exists(person.dn()));
}

// A deck leaves control characters out, so a card that posted the DN that
// way would name another entry: the one whose cn lacks the character.
TEST(WmlCards, CardsNameAnEntryWhoseDnHoldsAControlCharacter)
{
    const std::string name = uniqueName("Ctl");
    const ScratchEntry person = ScratchEntry::person("Ctl\x01" + name.substr(3));
    const ScratchEntry lookalike = ScratchEntry::person(name);
    ASSERT_TRUE(person.added() && lookalike.added());
    const std::string hexDn = "cn=Ctl\\01" + name.substr(3) + ",ou=People,dc=example,dc=org";

    const CgiResult modifyCard = get(form({{"quorlexdomain", Config::domain}, {"createupdateform", "Ctl\x01" + name.substr(3)}}),
                               cardConfig("WmlMinimal"));
    EXPECT_IN_ORDER(modifyCard.body(), {"<postfield name=\"entrydn\" value=\"" + hexDn + "\"/>"});

    const CgiResult deck = get(form({{"quorlexdomain", Config::domain}, {"createdeleteform", person.dn()}}),
                               cardConfig("WmlMinimal"));
    const Fields posted = cardPostfields(deck.body(), {{"deletepassword", "adminpw"}});
    EXPECT_EQ(posted.back(), (std::pair<std::string, std::string>("delentry", hexDn)));
    const CgiResult deletion = postForm(posted, cardConfig("WmlMinimal"));
    ASSERT_TRUE(deletion.exitedWith(0)) << deletion;
    EXPECT_FALSE(directory().exists(person.dn()));
    EXPECT_TRUE(directory().exists(lookalike.dn()));
}

} // namespace
} // namespace quorlex::test
