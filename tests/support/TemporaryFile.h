// A file of its own holding a text, for as long as the object lives: in
// $TMPDIR (else /tmp), made by mkstemp, so readable by its owner alone.
#ifndef QUORLEX_TESTS_SUPPORT_TEMPORARYFILE_H
#define QUORLEX_TESTS_SUPPORT_TEMPORARYFILE_H

#include <string>

namespace quorlex::test {

class TemporaryFile {
public:
    // Throws std::runtime_error when the file cannot be made; the name
    // starts with the prefix, to tell a left-over file's test.
    explicit TemporaryFile(const std::string& text, const std::string& prefix = "quorlex-test");
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& path() const { return path_; }
    // Replaces the file's text.
    void write(const std::string& text) const;

private:
    std::string path_;
};

} // namespace quorlex::test

#endif
