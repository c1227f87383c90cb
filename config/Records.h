// Records that the configuration file builds for one domain.
#pragma once

#include <string>

// One "field" line: an LDAP attribute with its label and how it is searched,
// shown, modified, exported to the vCard and to the trigger data file.
struct FieldDefinition {
    std::string attribute;
    bool leadingWildcard = false;
    bool trailingWildcard = false;
    std::string label;
    std::string searchOption;
    bool inResultList = false;
    bool inInformation = false;
    bool modifiable = false;
    int inputSize = 0;
    int spareNumber = 0;
    std::string vcardProperty;
    bool triggerData = false;
    int position = 0;
    // The text that shows the search option on a page in another language;
    // empty: searchOption itself.
    std::string optionText;
};

// A field's label in another language (Label:language:attribute:label).
struct LabelTranslation {
    std::string language;
    std::string attribute;
    std::string label;
};

// Values of this attribute are written as web links.
struct UrlAttribute {
    std::string attribute;
    bool httpPrefix = false;
    std::string targetPrefix;
    std::string linkText;
};

// Values of this attribute are written as inline images.
struct ImgAttribute {
    std::string attribute;
    bool httpPrefix = false;
    std::string sourcePrefix;
    std::string altText;
};

// Values of this telephone attribute get WAP telephony links.
struct WtaiAttribute {
    std::string attribute;
    bool dial = false;
    bool dialTitle = false;
    bool addToPhonebook = false;
};

// One input of the administrator's add form and the attribute it fills.
struct AddAttribute {
    std::string formKey;
    std::string attribute;
    std::string value;
    bool mandatory = false;
};
