/*
 * Builds a configuration text from three parts kept apart until text() joins them: settings,
 * fields and a raw tail. The parts have a fixed order in the output, so calls to setting(),
 * field() and append() may be mixed freely; only the order within one part counts. The setters
 * return the object itself so that calls can be chained.
 */
#include "Config.h"

namespace quorlex::test {

// A field's index in this list is its position, so inserting or reordering lines renumbers the
// fields after it. Each Config copies the list, which leaves it untouched by clearFields().
const std::vector<std::string>& Config::standardFields() {
    static const std::vector<std::string> fields = {
        "field:cn:T:T:Name:name:T:T:F:30:0:FN:T",
        "field:sn:F:T:Surname:surname:T:T:T:30:0:N:T",
        "field:givenName:F:T:Given name:given:T:T:T:30:0:+:T",
        "field:mail:F:F:E-mail:mail:T:T:T:40:0:EMAIL;INTERNET:T",
        "field:telephoneNumber:T:T:Telephone:phone:T:T:T:20:0:TEL;WORK:T",
        "field:street:F:F:Street:street:F:T:T:40:0:ADR;WORK:F",
        "field:l:F:F:City:city:F:T:T:30:0:+:F",
        "field:st:F:F:State:state:F:T:T:10:0:+:F",
        "field:postalCode:F:F:Postal code:zip:F:T:T:10:0:+:F",
        "field:c:F:F:Country:country:F:T:T:4:0:+:F",
        "field:labeledURI:F:F:Web page:url:F:T:T:40:0:URL:F",
        "field:description:T:T:Description:about:F:T:T:40:0:NOTE:F",
    };
    return fields;
}

// Throws when the fixture directory is not available, even if the test needs only the text.
Config::Config() : Config(Directory::fixture()) {}

Config::Config(const Directory& directory)
    : settings_{"LdapServer:" + std::string(Directory::host),
                "LdapPort:" + std::to_string(directory.port()),
                "SearchBase:" + std::string(Directory::peopleBase),
                "BindDn:" + Directory::admin.dn,
                "BindPw:" + Directory::admin.password,
                "TechContact:webmaster@example.org"},
      fields_(standardFields()) {}

// Give the line without a line end, since text() adds it. Earlier lines for the same directive
// stay in the text.
Config& Config::setting(const std::string& line) {
    settings_.push_back(line);
    return *this;
}

Config& Config::field(const std::string& line) {
    fields_.push_back(line);
    return *this;
}

// Also drops fields added earlier with field(); settings and appended text stay.
Config& Config::clearFields() {
    fields_.clear();
    return *this;
}

Config& Config::append(const std::string& text) {
    appended_ += text;
    return *this;
}

std::string Config::text() const {
    std::string text = std::string("program:quorlex\nversion:1.10\nSTART:") + domain + "\n";
    for (const std::string& line : settings_)
        text += line + "\n";
    for (const std::string& line : fields_)
        text += line + "\n";
    return text + appended_;
}

std::string config(std::initializer_list<std::string> settings) {
    Config text;
    for (const std::string& line : settings)
        text.setting(line);
    return text.text();
}

} // namespace quorlex::test
