// Configuration texts for runs against the test directory.
//
// The standard text:
//
//   program:quorlex
//   version:1.10
//   START:test
//   LdapServer:127.0.0.1
//   LdapPort:<the directory's port>
//   SearchBase:ou=People,dc=example,dc=org
//   BindDn:cn=admin,dc=example,dc=org
//   BindPw:adminpw
//   TechContact:webmaster@example.org
//   <settings added with setting(), in order>
//   <the standard fields below, or those given with field()>
//   <text added with append()>
//
// Standard fields (position: attribute, label, search option; flags in the
// order leading wildcard, trailing wildcard, result list, information,
// modifiable, trigger data; vCard property):
//
//    0 cn               "Name"         name     T T  T T F T  FN
//    1 sn               "Surname"      surname  F T  T T T T  N
//    2 givenName        "Given name"   given    F T  T T T T  +
//    3 mail             "E-mail"       mail     F F  T T T T  EMAIL;INTERNET
//    4 telephoneNumber  "Telephone"    phone    T T  T T T T  TEL;WORK
//    5 street           "Street"       street   F F  F T T F  ADR;WORK
//    6 l                "City"         city     F F  F T T F  +
//    7 st               "State"        state    F F  F T T F  +
//    8 postalCode       "Postal code"  zip      F F  F T T F  +
//    9 c                "Country"      country  F F  F T T F  +
//   10 labeledURI       "Web page"     url      F F  F T T F  URL
//   11 description      "Description"  about    T T  F T T F  NOTE
//
// Use:
//   Config config;                                    // the standard text
//   config.setting("PageType:HtmlMinimal");
//   request.config = config.text();
//   request.config = Config().clearFields().field("field:cn:F:F:Name:name:T:T:F:30:0::F").text();
#ifndef QUORLEX_TESTS_SUPPORT_CONFIG_H
#define QUORLEX_TESTS_SUPPORT_CONFIG_H

#include "Directory.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace quorlex::test {

class Config {
public:
    static constexpr const char* domain = "test";

    // The standard text for the directory (by default the CTest fixture).
    Config();
    explicit Config(const Directory& directory);

    // A line of the "test" section, written after the standard settings and
    // before the fields. A later line for the same directive wins.
    Config& setting(const std::string& line);
    // A "field:..." line appended to the field list (the first field() call
    // after clearFields() sets position 0).
    Config& field(const std::string& line);
    Config& clearFields();
    // Text written after the fields as it is (further sections, comments,
    // malformed lines); add the line ends yourself.
    Config& append(const std::string& text);

    std::string text() const;
    operator std::string() const { return text(); }

    static const std::vector<std::string>& standardFields();

private:
    std::vector<std::string> settings_;
    std::vector<std::string> fields_;
    std::string appended_;
};

// The standard text for the fixture directory with the given lines added
// to the section's settings: config({"PageType:HtmlMinimal"}).
std::string config(std::initializer_list<std::string> settings = {});

} // namespace quorlex::test

#endif
