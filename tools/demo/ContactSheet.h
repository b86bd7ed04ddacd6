#pragma once
// One picture of a whole run: the step pictures in a grid, each with its short caption under
// it, numbered in order. Written to a temporary file beside the target and moved into place,
// so a sheet is never left half-written.
#include <memory>
#include <string>
#include <vector>

class ContactSheet {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    struct Entry {
        std::string picture;  // a PNG file
        std::string caption;  // one short line
    };
    static std::shared_ptr<ContactSheet> create(int columns);
    explicit ContactSheet(Passkey) {}

    void add(Entry entry) { entries_.push_back(std::move(entry)); }
    std::size_t size() const { return entries_.size(); }
    // False, with the reason in *error, when a picture cannot be read or the sheet not written.
    bool write(const std::string& path, std::string* error) const;

private:
    int columns_ = 5;
    std::vector<Entry> entries_;
};
