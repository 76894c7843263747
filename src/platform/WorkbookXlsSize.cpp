// The size each sheet of an .xls claims (its DIMENSIONS record), read from the file's own
// structure before the BIFF reader selects the sheet and allocates a cell for every position.
#include <QFile>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/WorkbookReaders.h"

namespace platform::workbook::detail {

namespace {

// Little-endian reads, matching how the compound-file fields and the BIFF records are stored.
uint16_t u16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Chain values from kEnd - 4 upward are markers rather than sector numbers; every loop below
// treats them as the end of a chain.
constexpr uint32_t kEnd = 0xFFFFFFFEu;

// The compound file: its sectors, allocation table and directory, every chain bounded by the
// file's size so that a loop in a damaged table ends.
class Compound {
public:
    Compound(const unsigned char* data, qint64 size) : d_(data), n_(static_cast<uint64_t>(size)) {}

    // Requires at least 512 bytes and the compound-file signature. The sector size is 1 << shift:
    // 512 for 9 and 4096 for 12, and anything else is refused. The header's 109 DIFAT entries are
    // followed by extra DIFAT sectors. Each gives sector/4 - 1 entries (127 for 512 bytes), and
    // its last word points to the next.
    bool load() {
        if (n_ < 512 || std::memcmp(d_, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0) return false;
        const unsigned shift = u16(d_ + 0x1E);
        if (shift != 9 && shift != 12) return false;
        sector_ = 1u << shift;
        const uint32_t fatSectors = u32(d_ + 0x2C);
        directory_ = u32(d_ + 0x30);
        cutoff_ = u32(d_ + 0x38);
        miniFat_ = u32(d_ + 0x3C);
        std::vector<uint32_t> difat;
        for (int i = 0; i < 109; ++i) difat.push_back(u32(d_ + 0x4C + 4 * i));
        uint32_t next = u32(d_ + 0x44);
        // The guard caps the walk at the number of sectors the file can hold, so a cycle in the
        // chain ends.
        for (uint64_t guard = 0; next < kEnd - 4 && guard < n_ / sector_; ++guard) {
            const unsigned char* s = at(next);
            if (!s) return false;
            for (uint32_t k = 0; k + 1 < sector_ / 4; ++k) difat.push_back(u32(s + 4 * k));
            next = u32(s + sector_ - 4);
        }
        // A FAT longer than the file could hold is refused. Its sectors are then appended in DIFAT
        // order, sector/4 entries each.
        if (fatSectors > n_ / sector_) return false;
        for (uint32_t i = 0; i < fatSectors && i < difat.size(); ++i) {
            const unsigned char* s = at(difat[i]);
            if (!s) return false;
            for (uint32_t k = 0; k < sector_ / 4; ++k) fat_.push_back(u32(s + 4 * k));
        }
        return true;
    }

    // The stream named `name` (the first of the directory), empty when there is none.
    bool stream(const char16_t* name, std::vector<unsigned char>* out) {
        std::vector<unsigned char> dir;
        if (!chain(directory_, UINT64_MAX, &dir)) return false;
        const size_t len = std::char_traits<char16_t>::length(name);
        // Directory entries are 128 bytes. The first entry is the root, which records where the
        // mini-stream lives. A match needs type 2, a stored name length in bytes of 2*(len+1) (the
        // terminator included, so 18 for "Workbook") and equal UTF-16 units. Streams at or above
        // the cutoff follow the FAT, and smaller ones follow the mini FAT. If no entry matches, it
        // returns false.
        for (size_t e = 0; e + 128 <= dir.size(); e += 128) {
            const unsigned char* entry = dir.data() + e;
            const uint8_t type = entry[0x42];
            const uint32_t start = u32(entry + 0x74);
            const uint64_t size = u32(entry + 0x78);
            if (type == 5 && e == 0) {
                rootStart_ = start;
                rootSize_ = size;
                continue;
            }
            if (type != 2 || u16(entry + 0x40) != 2 * (len + 1)) continue;
            bool same = true;
            for (size_t k = 0; k < len && same; ++k) same = u16(entry + 2 * k) == name[k];
            if (!same) continue;
            if (size >= cutoff_) return chain(start, size, out);
            return miniChain(start, size, out);
        }
        return false;
    }

private:
    // Sector s starts at (s + 1) * sector, because the header takes the first slot: sector 0 of a
    // 512-byte-sector file is at offset 512. Returns null when the sector would run past the file.
    const unsigned char* at(uint32_t s) const {
        const uint64_t off = (static_cast<uint64_t>(s) + 1) * sector_;
        return off + sector_ <= n_ ? d_ + off : nullptr;
    }

    // A size of UINT64_MAX means follow the chain to its end marker and keep whole sectors.
    // Otherwise the chain must cover size bytes and is cut to that length. Each step checks the
    // sector, the FAT index and the guard, so a damaged table fails instead of looping.
    bool chain(uint32_t s, uint64_t size, std::vector<unsigned char>* out) const {
        out->clear();
        for (uint64_t guard = 0; s < kEnd - 4 && out->size() < size; ++guard) {
            const unsigned char* p = at(s);
            if (!p || guard > n_ / sector_ || s >= fat_.size()) return false;
            out->insert(out->end(), p, p + sector_);
            s = fat_[s];
        }
        if (size != UINT64_MAX) {
            if (out->size() < size) return false;
            out->resize(size);
        }
        return true;
    }

    // Small streams live in 64-byte units inside the root entry's stream. Unit s starts at s * 64
    // (unit 3 at 192), and its successor is entry s of the mini FAT, which is read whole from its
    // own FAT chain.
    bool miniChain(uint32_t s, uint64_t size, std::vector<unsigned char>* out) const {
        std::vector<unsigned char> mini, table;
        if (!chain(rootStart_, rootSize_, &mini) || !chain(miniFat_, UINT64_MAX, &table))
            return false;
        out->clear();
        for (uint64_t guard = 0; s < kEnd - 4 && out->size() < size; ++guard) {
            const uint64_t off = static_cast<uint64_t>(s) * 64;
            if (off + 64 > mini.size() || guard > mini.size() / 64 || 4ull * s + 4 > table.size())
                return false;
            out->insert(out->end(), mini.data() + off, mini.data() + off + 64);
            s = u32(table.data() + 4 * s);
        }
        if (out->size() < size) return false;
        out->resize(size);
        return true;
    }

    const unsigned char* d_;
    uint64_t n_;
    uint32_t sector_ = 512, directory_ = 0, cutoff_ = 4096, miniFat_ = kEnd, rootStart_ = kEnd;
    uint64_t rootSize_ = 0;
    std::vector<uint32_t> fat_;
};

}  // namespace

std::optional<std::vector<XlsSheetSize>> xlsSheetSizes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const qint64 size = file.size();
    // The file is mapped rather than read, and the mapping stays valid while file stays open,
    // which is until this function returns.
    const unsigned char* data = file.map(0, size);
    if (!data) return std::nullopt;
    Compound c(data, size);
    std::vector<unsigned char> book;
    // The second stream name is tried only when the first is absent.
    if (!c.load() || (!c.stream(u"Workbook", &book) && !c.stream(u"Book", &book)))
        return std::nullopt;
    const size_t n = book.size();
    // The sheets the workbook lists, then each one's DIMENSIONS.
    std::vector<XlsSheetSize> sizes;
    std::vector<uint32_t> starts;
    // First pass over the globals. Each record is a 2-byte type and a 2-byte length followed by
    // its body; a record running past the stream, or the globals' EOF, ends the pass. Each 0x0085
    // record whose byte 5 is 0 adds a sheet, with its stream offset in the first four bytes. The
    // name has cch characters from byte 8, two bytes each when bit 0 of byte 7 is set, and stays
    // empty if they would overrun the record.
    for (size_t p = 0; p + 4 <= n;) {
        const uint16_t type = u16(&book[p]), len = u16(&book[p + 2]);
        if (p + 4 + len > n) break;
        const unsigned char* r = &book[p + 4];
        if (type == 0x000A) break;  // EOF of the globals
        if (type == 0x0085 && len >= 8 && r[5] == 0) {
            const unsigned cch = r[6];
            const bool wide = r[7] & 1;
            QString name;
            if (8 + cch * (wide ? 2u : 1u) <= len) {
                for (unsigned k = 0; k < cch; ++k)
                    name +=
                        wide ? QChar(u16(r + 8 + 2 * k)) : QChar(static_cast<char16_t>(r[8 + k]));
            }
            sizes.push_back({name, 0, 0});
            starts.push_back(u32(r));
        }
        p += 4 + len;
    }
    // Second pass, from each sheet's offset up to its EOF, where the first 0x0200 record gives the
    // size. A body of 14 bytes or more gives rows as 32 bits at offset 4 and columns at 10. A
    // 10-to-13-byte body uses 16-bit fields at 2 and 6 instead. A sheet whose offset lies past the
    // stream, or that has no such record, keeps 0 by 0.
    for (size_t i = 0; i < sizes.size(); ++i) {
        for (size_t p = starts[i]; p + 4 <= n;) {
            const uint16_t type = u16(&book[p]), len = u16(&book[p + 2]);
            if (p + 4 + len > n || type == 0x000A) break;
            const unsigned char* r = &book[p + 4];
            if (type == 0x0200) {
                if (len >= 14) {
                    sizes[i].rows = u32(r + 4);
                    sizes[i].columns = u16(r + 10);
                } else if (len >= 10) {
                    sizes[i].rows = u16(r + 2);
                    sizes[i].columns = u16(r + 6);
                }
                break;
            }
            p += 4 + len;
        }
    }
    return sizes;
}

}  // namespace platform::workbook::detail
