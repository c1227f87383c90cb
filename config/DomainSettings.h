// Everything the configuration file says about the one domain a request
// names. Each request fills its own by readConfiguration; every handler
// reads it afterwards.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "config/MapSettings.h"
#include "config/Records.h"
#include "text/Message.h"

// What the web server says with a request: about itself (SERVER_NAME,
// SERVER_PORT: the defaults of WebServer and WebServerPort) and which
// configuration file to read (QUORLEX_CONF; empty: the process's own).
struct ServerIdentity {
    std::string configurationFile;
    std::string name;
    int port = 0;
};

class DomainSettings {
public:
    DomainSettings() = default;

    // Reads the configuration file for the named domain. Returns an empty
    // message on success, otherwise the message for the error page.
    Message readConfiguration(const std::string& domainName, const ServerIdentity& server = {});

    // The end defaults that do not depend on the request (all but the web
    // server's), for a reader of the file outside a request.
    void applyFileDefaults();

    static bool isTrue(const std::string& text) { return text == "T"; }

    // The configuration file of the process: QUORLEX_CONF when set and not
    // empty, else /etc/quorlex.conf.
    static std::string configurationPath();
    // The file the last readConfiguration read (or tried to).
    const std::string& getConfigurationPath() const { return ConfigurationPath; }
    // The system's reason (strerror) when that file could not be read;
    // empty otherwise.
    const std::string& getConfigurationReadError() const { return ConfigurationReadError; }
    // Every error log line names the request, domain and action.
    bool getLogRequestContext() const { return LogRequestContext; }

    const std::string& getOrgName() const { return OrgName; }
    const std::string& getHtmlLang() const { return HtmlLang; }
    // The languages an Html5 domain offers its readers (HtmlLanguages,
    // blank-separated tags); empty: its pages are written in English, as
    // ever, whatever HtmlLang says.
    const std::string& getHtmlLanguages() const { return HtmlLanguages; }
    // The language of the request's page: the one chosen from those
    // offered, else HtmlLang. Result lists are sorted in its collation.
    const std::string& pageLanguage() const { return PageLanguage.empty() ? HtmlLang : PageLanguage; }
    // Makes the tag the page's language: the field labels (and search
    // options named like their label) become its Label translations, where
    // the configuration gives one. A language the reader chose (the "lang"
    // key) goes into every link and form of the page, so that it stays.
    void usePageLanguage(const std::string& tag, bool chosen);
    // The language that links and forms carry, or "".
    const std::string& linkLanguage() const { return LinkLanguage; }
    // The Label translation of the attribute's field into the language
    // (tags compared without regard to case), or null.
    const std::string* translatedLabel(const std::string& language, const std::string& attribute) const;
    const std::string& getHtmlCharset() const { return HtmlCharset; }
    const std::string& getBackgroundColor() const { return BackgroundColor; }
    const std::string& getTextColor() const { return TextColor; }
    const std::string& getLinkColor() const { return LinkColor; }
    const std::string& getVLinkColor() const { return VLinkColor; }
    const std::string& getPageType() const { return PageType; }
    const std::string& getUrlReturnLink() const { return UrlReturnLink; }
    bool getOutputEmailCutPaste() const { return OutputEmailCutPaste; }
    const std::string& getTechContact() const { return TechContact; }
    const std::string& getWebServer() const { return WebServer; }
    // Whether the configuration names the web server (else the request's
    // SERVER_NAME filled it in).
    bool getWebServerNamed() const { return WebServerNamed; }
    int getWebServerPort() const { return WebServerPort; }
    const std::string& getCgiBinPath() const { return CgiBinPath; }
    const std::string& getLdapServer() const { return LdapServer; }
    int getLdapPort() const { return LdapPort; }
    // The connection directives; empty, off or 0 when the domain does not
    // use them.
    const std::string& getLdapUri() const { return LdapUri; }
    bool getLdapStartTLS() const { return LdapStartTLS; }
    // Further servers a change may follow a referral to: host or host:port.
    const std::string& getLdapReferralHosts() const { return LdapReferralHosts; }
    const std::string& getLdapTLSCACertFile() const { return LdapTLSCACertFile; }
    const std::string& getLdapTLSRequireCert() const { return LdapTLSRequireCert; }
    int getLdapConnectTimeout() const { return LdapConnectTimeout; }
    int getLdapOperationTimeout() const { return LdapOperationTimeout; }
    // LdapIdleClose: seconds a FastCGI worker keeps an idle read
    // connection open; 0 keeps none.
    int getLdapIdleClose() const { return LdapIdleClose; }
    const std::string& getSearchBase() const { return SearchBase; }
    const std::string& getAddFilter() const { return AddFilter; }
    const std::string& getFilterPrefix() const { return FilterPrefix; }
    const std::string& getFilterSuffix() const { return FilterSuffix; }
    const std::string& getIgnoreType() const { return IgnoreType; }
    bool getUpdateDnInput() const { return UpdateDnInput; }
    bool getUpdateDefaultDisplayDn() const { return UpdateDefaultDisplayDn; }
    const std::string& getDefaultDisplayDn() const { return DefaultDisplayDn; }
    const std::string& getBindDn() const { return BindDn; }
    const char* getBindDnC() const { return BindDn.c_str(); }
    const std::string& getBindPw() const { return BindPw; }
    const std::string& getReadBindDn() const { return ReadBindDn; }
    const std::string& getReadBindPw() const { return ReadBindPw; }
    bool getReadPassword() const { return ReadPassword; }
    bool getUpdatePassword() const { return UpdatePassword; }
    bool getAllowURLAccess() const { return AllowURLAccess; }
    bool getUpdateModify() const { return UpdateModify; }
    bool getUpdateModifyTrigger() const { return UpdateModifyTrigger; }
    const std::string& getUpdateModifyTriggerScript() const { return UpdateModifyTriggerScript; }
    const std::string& getUpdateModifyTriggerData() const { return UpdateModifyTriggerData; }
    bool getDeleteEntry() const { return DeleteEntry; }
    const std::string& getVcardCharset() const { return VcardCharset; }
    const std::string& getVcardOrgName() const { return VcardOrgName; }
    // "2.1", "3.0" or "4.0": the vCard version written, and its escaping.
    const std::string& getVcardVersion() const { return VcardVersion; }
    // The attribute whose first JPEG value a vCard carries as PHOTO; empty
    // when cards carry no photo.
    const std::string& getVcardPhoto() const { return VcardPhoto; }
    bool getDisplayVcard() const { return DisplayVcard; }
    bool getDisplayMapURL() const { return DisplayMapURL; }
    const MapSettings& map() const { return Map; }
    bool getDisplayFullInfoLink() const { return DisplayFullInfoLink; }
    const std::string& getSortResultsBy() const { return SortResultsBy; }
    int getInfoDisplayNumberOfConcatenationAttributes() const { return InfoDisplayNumberOfConcatenationAttributes; }
    int getInfoDisplayCommaAfterAttributeNumber() const { return InfoDisplayCommaAfterAttributeNumber; }
    bool getAddRuleMIperiod() const { return AddRuleMIperiod; }

    // Read by the Html5 page type only. The site's own stylesheet in place
    // of the built-in one (empty: the built-in one); the number of entries
    // on one result page (50 unless a positive number is configured); where
    // the record of each change waits for its result page (empty: a folder
    // of the program's user below the temporary folder).
    const std::string& getStyleSheetUrl() const { return StyleSheetUrl; }
    int getResultPageSize() const { return ResultPageSize > 0 ? ResultPageSize : kDefaultResultPageSize; }
    // The rows of one card of a WML result deck: a phone shows few.
    int getDeckResultPageSize() const { return ResultPageSize > 0 ? ResultPageSize : 10; }
    const std::string& getChangeRecordDirectory() const { return ChangeRecordDirectory; }
    const std::string& getAuditLog() const { return AuditLog; }
    const std::string& getLoginFilter() const { return LoginFilter; }
    // The attribute of the photo that the modify form changes and the
    // information page shows (empty: none), and the largest file taken.
    const std::string& getPhotoAttribute() const { return PhotoAttribute; }
    std::size_t getPhotoSizeLimit() const
    {
        return PhotoSizeLimit > 0 ? static_cast<std::size_t>(PhotoSizeLimit) : kDefaultPhotoSizeLimit;
    }
    static constexpr std::size_t kDefaultPhotoSizeLimit = 256 * 1024;
    // The key that signs change results carried in the redirect itself
    // (empty: the record folder keeps them).
    const std::string& getChangeResultKeyFile() const { return ChangeResultKeyFile; }
    static constexpr int kDefaultResultPageSize = 50;

    // The searches of people however they type, all off unless set: the
    // attributes that the one box of every field searches (names separated
    // by blanks; empty: no such box), matching without regard to accents,
    // the attributes that hold telephone numbers (matched by their digits),
    // suggestions while typing and the export of a result list (Html5).
    const std::string& getQuickSearch() const { return QuickSearch; }
    bool getSearchFolding() const { return SearchFolding; }
    const std::string& getPhoneAttributes() const { return PhoneAttributes; }
    bool getSearchSuggestions() const { return SearchSuggestions; }
    bool getExportResults() const { return ExportResults; }

    // Lists of the add form's composition rules.
    const std::string& getDefineAddDn(int position) const { return DefineAddDn[position]; }
    int getDefineAddDnCount() const { return count(DefineAddDn); }
    const std::string& getDefineAddCn(int position) const { return DefineAddCn[position]; }
    int getDefineAddCnCount() const { return count(DefineAddCn); }
    bool hasDefineAddCn() const { return !DefineAddCn.empty(); }
    const std::string& getObjectClass(int position) const { return ObjectClass[position]; }
    int getObjectClassCount() const { return count(ObjectClass); }

    // Fields by position, 0 <= position < getFieldCount(); position 0 is the
    // entry's key. The caller keeps to the bound.
    const FieldDefinition& field(int position) const { return Fields[position]; }
    int getFieldCount() const { return count(Fields); }

    const UrlAttribute& urlAttribute(int position) const { return UrlAttributes[position]; }
    const ImgAttribute& imgAttribute(int position) const { return ImgAttributes[position]; }
    const WtaiAttribute& wtaiAttribute(int position) const { return WtaiAttributes[position]; }
    int getUrlAttributeCount() const { return count(UrlAttributes); }
    int getImgAttributeCount() const { return count(ImgAttributes); }
    int getWtaiAttributeCount() const { return count(WtaiAttributes); }
    // Position of the first record for exactly this attribute name, or -1.
    int findUrlAttribute(const std::string& name) const;
    int findImgAttribute(const std::string& name) const;
    int findWtaiAttribute(const std::string& name) const;

    // The add form's inputs and the values the addition gives them.
    int getAddAttributeCount() const { return count(AddAttributes); }
    const std::string& getAddAttributeName(int position) const { return AddAttributes[position].attribute; }
    const AddAttribute& addAttribute(int position) const { return AddAttributes[position]; }
    bool setAddValue(const std::string& formKey, const std::string& value);
    std::string addValueOf(const std::string& attributeName) const;
    int firstMissingMandatory() const;
    int filledAddCount() const;

private:
    friend struct DirectiveTable;
    // Positions are ints throughout; a configuration never holds more.
    template <typename List> static int count(const List& list) { return static_cast<int>(list.size()); }
    void applyEndDefaults(const ServerIdentity& server);

    std::string ConfigurationPath;
    std::string ConfigurationReadError;
    bool LogRequestContext = false;
    std::string OrgName;
    std::string OrgLogo;
    std::string HtmlLang;
    std::string HtmlLanguages;
    std::string PageLanguage;
    std::string LinkLanguage;
    std::vector<LabelTranslation> LabelTranslations;
    std::string HtmlCharset;
    std::string BackgroundColor;
    std::string TextColor = "#000000";
    std::string LinkColor;
    std::string VLinkColor;
    std::string PageType = "HtmlExtra";
    std::string UrlReturnLink;
    bool OutputEmailCutPaste = false;
    std::string TechContact;
    std::string WebServer;
    bool WebServerNamed = false;
    int WebServerPort = 0;
    std::string CgiBinPath = "cgi-bin/";
    std::string LdapServer;
    int LdapPort = 0;
    std::string LdapUri;
    std::string LdapReferralHosts;
    bool LdapStartTLS = false;
    std::string LdapTLSCACertFile;
    std::string LdapTLSRequireCert;
    // LdapTimeout: seconds for connecting and for each operation.
    int LdapConnectTimeout = 0;
    int LdapOperationTimeout = 0;
    int LdapIdleClose = 60;
    std::string SearchBase;
    std::string AddFilter;
    std::string FilterPrefix;
    std::string FilterSuffix;
    std::string IgnoreType;
    bool UpdateDnInput = false;
    bool UpdateDefaultDisplayDn = true;
    std::string DefaultDisplayDn;
    std::string BindDn;
    std::string BindPw;
    std::string ReadBindDn;
    std::string ReadBindPw;
    bool ReadPassword = false;
    bool UpdatePassword = true;
    bool AllowURLAccess = true;
    bool UpdateModify = true;
    bool UpdateModifyTrigger = false;
    std::string UpdateModifyTriggerScript;
    std::string UpdateModifyTriggerData;
    bool DeleteEntry = false;
    std::string VcardCharset;
    std::string VcardOrgName;
    std::string VcardVersion;
    std::string VcardPhoto;
    bool DisplayVcard = true;
    bool DisplayMapURL = false;
    MapSettings Map;
    bool DisplayFullInfoLink = true;
    std::string SortResultsBy;
    int InfoDisplayNumberOfConcatenationAttributes = 0;
    int InfoDisplayCommaAfterAttributeNumber = 0;
    bool AddRuleMIperiod = false;
    std::string StyleSheetUrl;
    int ResultPageSize = 0;
    std::string ChangeRecordDirectory;
    std::string AuditLog;
    std::string LoginFilter;
    std::string PhotoAttribute;
    int PhotoSizeLimit = 0;
    std::string ChangeResultKeyFile;
    std::string QuickSearch;
    bool SearchFolding = false;
    std::string PhoneAttributes;
    bool SearchSuggestions = false;
    bool ExportResults = false;

    std::vector<std::string> DefineAddDn;
    std::vector<std::string> DefineAddCn;
    std::vector<std::string> ObjectClass;
    std::vector<UrlAttribute> UrlAttributes;
    std::vector<ImgAttribute> ImgAttributes;
    std::vector<WtaiAttribute> WtaiAttributes;
    std::vector<AddAttribute> AddAttributes;
    std::vector<FieldDefinition> Fields;
};
