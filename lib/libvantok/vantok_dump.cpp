// vantok_dump.cpp - the effective configuration, written out: the value
// of each documented entry of each record, as a config file, as a line of
// shell words or as JSON. The whole text is made in memory first, so that
// a value that the format cannot carry leaves nothing half written.

#include "vantok.h"
#include "vantok_doc_entries.h"
#include "vantok_value.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

using std::string_view;
using vantok_impl::field_text;
using vantok_impl::text_kind;

namespace {

// The text being made: on the stack while it is short.
struct text {
    char local[8192];
    char *p = local;
    size_t n = 0, cap = sizeof local;
    bool failed = false;
    text() = default;
    text(const text &) = delete;
    text &operator=(const text &) = delete;
    ~text() {
        if (p != local) std::free(p);
    }
    bool room(size_t more) {
        if (n + more <= cap) return true;
        if (failed) return false;
        size_t want = cap * 2 > n + more ? cap * 2 : n + more;
        char *q = static_cast<char *>(p == local ? std::malloc(want) : std::realloc(p, want));
        if (!q) {
            failed = true;
            return false;
        }
        if (p == local) std::memcpy(q, local, n);
        p = q;
        cap = want;
        return true;
    }
    void add(string_view s) {
        if (s.empty() || !room(s.size())) return;
        std::memcpy(p + n, s.data(), s.size());
        n += s.size();
    }
    void add(char c) {
        if (room(1)) p[n++] = c;
    }
};

// The first row of a table for each template, found by a hash of its
// length and of its first and last eight bytes, with no walk over the
// table per entry: docs may follow their table in any order.
struct row_finder {
    const fuse_opt *opts;
    uint32_t local[512];
    uint32_t *slots = local; // row + 1, or 0 when empty
    uint32_t mask = 0;
    row_finder() = default;
    row_finder(const row_finder &) = delete;
    row_finder &operator=(const row_finder &) = delete;
    ~row_finder() {
        if (slots != local) std::free(slots);
    }

    static uint64_t hash(const char *s, size_t len) {
        uint64_t head = 0, tail = 0;
        size_t k = len < 8 ? len : 8;
        std::memcpy(&head, s, k);
        std::memcpy(&tail, s + len - k, k);
        uint64_t h = (head ^ (len * 0x9e3779b97f4a7c15u)) * 0xff51afd7ed558ccdu;
        h ^= (tail + (h >> 29)) * 0xc4ceb9fe1a85ec53u;
        return h ^ (h >> 32);
    }

    bool read(const fuse_opt *table) {
        opts = table;
        size_t n = 0;
        while (table[n].templ)
            n++;
        size_t want = 8;
        while (want < 2 * n)
            want *= 2;
        if (want > sizeof local / sizeof local[0]) {
            if (n > UINT32_MAX / 4) return false;
            slots = static_cast<uint32_t *>(std::calloc(want, sizeof(uint32_t)));
            if (!slots) return false;
        } else {
            std::memset(local, 0, want * sizeof(uint32_t));
        }
        mask = uint32_t(want - 1);
        for (size_t i = 0; i < n; i++) {
            const char *t = table[i].templ;
            size_t len = std::strlen(t);
            for (uint32_t s = uint32_t(hash(t, len)) & mask;; s = (s + 1) & mask) {
                if (!slots[s]) {
                    slots[s] = uint32_t(i + 1);
                    break;
                }
                if (!std::strcmp(table[slots[s] - 1].templ, t)) break; // the first one stays
            }
        }
        return true;
    }

    const fuse_opt *find(const char *t) const {
        size_t len = std::strlen(t);
        for (uint32_t s = uint32_t(hash(t, len)) & mask; slots[s]; s = (s + 1) & mask)
            if (!std::strcmp(opts[slots[s] - 1].templ, t)) return &opts[slots[s] - 1];
        return nullptr;
    }
};

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool has_line_end(string_view s) {
    return s.find_first_of("\n\r") != string_view::npos;
}

// One entry of a record, as the formats need it.
struct entry {
    const fuse_opt *o;
    vantok_impl::value_row v;
    field_text value;
    bool has_default, at_default;
    // What is written before the value: the template up to its '%', its
    // blank included ("-p ", "--port=", "uid="), or all of a flag's.
    string_view before() const {
        return v.r.conv ? string_view(v.r.templ, v.r.len + (v.r.how == vantok_impl::form::spaced))
                        : string_view(v.r.templ);
    }
    // The name that the last-stage check gives the option, less the "-o "
    // of an item: the text before its value, without the '=' or the
    // blank that joins the value to it ("--port", "-p", "uid").
    string_view name() const {
        string_view t(v.r.templ, std::strcspn(v.r.templ, "%"));
        if (!t.empty() && (t.back() == '=' || (v.r.whole && t.back() == ' '))) t.remove_suffix(1);
        return t;
    }
    bool flag() const {
        return value.what == text_kind::flag;
    }
    string_view value_text() const {
        return string_view(value.text, value.len);
    }
};

struct dump {
    int format;
    unsigned flags;
    text out;
    bool cannot = false; // a value that the format cannot carry
    bool no_memory = false;
    bool any_json = false;

    bool secret_shown(const entry &e) const {
        return !e.value.secret || (flags & VANTOK_DUMP_SECRETS);
    }

    // ---- LINES ----

    // Whether `line` is read by vantok_opt_read_files as the argument or
    // arguments it is meant for: one, or two for a "-x " form split at its
    // blank.
    static bool reads_back(string_view line, const entry &e) {
        if (line.empty() || has_line_end(line) || is_blank(line.front()) || is_blank(line.back()) ||
            line[0] == '#')
            return false;
        for (size_t i = 0; i + 1 < line.size(); i++)
            if (is_blank(line[i]) && line[i + 1] == '#') return false;
        if (!e.v.r.whole) return line[0] != '-';
        size_t split = line.size();
        for (size_t i = 0; i < line.size(); i++) {
            if (line[i] == '=') break;
            if (is_blank(line[i])) {
                split = i;
                break;
            }
        }
        if (e.v.r.how != vantok_impl::form::spaced || e.flag()) return split == line.size();
        size_t stem = e.v.r.len;
        if (split != stem || is_blank(line[stem + 1])) return false;
        // The value is the next argument when it is read back, so one that
        // the file stage reads as an option of its own, an "-o" list or
        // the end of the options, cannot stand there.
        string_view value = line.substr(stem + 1);
        return value.substr(0, 2) != "-o" && value != "--";
    }

    void line(const entry &e) {
        string_view before = e.before();
        if (e.flag()) {
            if (!e.value.yes) return; // no line says no
            if (e.v.r.how == vantok_impl::form::spaced || !reads_back(before, e)) {
                cannot = true;
                return;
            }
            out.add(before);
            out.add('\n');
            return;
        }
        if (!secret_shown(e) || e.at_default) {
            string_view v = secret_shown(e) ? e.value_text() : "(secret)";
            if (has_line_end(v)) {
                cannot = true;
                return;
            }
            out.add("# ");
            out.add(before);
            out.add(v);
            if (e.at_default) out.add(" (default)");
            out.add('\n');
            return;
        }
        size_t start = out.n;
        out.add(before);
        out.add(e.value_text());
        if (out.failed) return;
        if (!reads_back(string_view(out.p + start, out.n - start), e)) cannot = true;
        out.add('\n');
    }

    // ---- OPTS ----

    // A word for a POSIX shell: as it stands when every byte is one that
    // the shell takes literally, else in single quotes, each ' as '\''.
    static bool plain(string_view w) {
        if (w.empty()) return false;
        for (char c : w)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  std::strchr("@%+=:,./_-", c)))
                return false;
        return true;
    }

    // One word, `a` then `b`, after a blank unless it starts the line.
    static void word(text &t, string_view a, string_view b = string_view()) {
        if (t.n && t.p[t.n - 1] != '\n') t.add(' ');
        if (plain(a) && (b.empty() || plain(b))) {
            t.add(a);
            t.add(b);
            return;
        }
        t.add('\'');
        for (string_view part : {a, b})
            for (char c : part) {
                if (c == '\'')
                    t.add("'\\''");
                else
                    t.add(c);
            }
        t.add('\'');
    }

    // The record's whole options go straight out; its items wait in
    // `items`, escaped for one "-o" list.
    void opts_entry(const entry &e, text &items) {
        if (!secret_shown(e) || e.at_default) return;
        if (e.flag() && !e.value.yes) return;
        string_view before = e.before(), v = e.flag() ? string_view() : e.value_text();
        if (has_line_end(v) || (e.flag() && e.v.r.how == vantok_impl::form::spaced) ||
            (!e.v.r.whole && before.size() + v.size() == 0)) {
            cannot = true; // a line end, or a form that no word holds
            return;
        }
        if (e.v.r.whole) {
            if (e.v.r.how == vantok_impl::form::spaced && !e.flag()) {
                word(out, before.substr(0, before.size() - 1));
                word(out, v);
            } else {
                word(out, before, v);
            }
            return;
        }
        items.add(items.n ? "," : "-o");
        for (string_view part : {before, v})
            for (char c : part) {
                if (vantok_impl::is_special(c)) items.add('\\');
                items.add(c);
            }
    }

    // ---- JSON ----

    // A JSON string: UTF-8 as it stands, '"' and '\' escaped and every
    // control byte as \u00XX. A byte that is not UTF-8 cannot be written.
    void json_string(string_view s, string_view before = string_view()) {
        static const char hex[] = "0123456789abcdef";
        out.add('"');
        out.add(before); // plain ASCII of our own
        for (size_t i = 0; i < s.size();) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            if (c < 0x80) {
                if (c == '"' || c == '\\') {
                    out.add('\\');
                    out.add(char(c));
                } else if (c < 0x20 || c == 0x7f) {
                    char u[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
                    out.add(string_view(u, sizeof u));
                } else {
                    out.add(char(c));
                }
                i++;
                continue;
            }
            size_t len = utf8_length(s.substr(i));
            if (!len) {
                cannot = true;
                return;
            }
            out.add(s.substr(i, len));
            i += len;
        }
        out.add('"');
    }

    // The bytes of the UTF-8 sequence that `s` starts with, or 0: no
    // overlong form, no surrogate, nothing above U+10FFFF.
    static size_t utf8_length(string_view s) {
        auto at = [&](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
        unsigned c = at(0);
        auto tail = [&](size_t i, unsigned lo, unsigned hi) { return at(i) >= lo && at(i) <= hi; };
        if (c >= 0xc2 && c <= 0xdf) return tail(1, 0x80, 0xbf) ? 2 : 0;
        if (c >= 0xe0 && c <= 0xef) {
            unsigned lo = c == 0xe0 ? 0xa0 : 0x80, hi = c == 0xed ? 0x9f : 0xbf;
            return tail(1, lo, hi) && tail(2, 0x80, 0xbf) ? 3 : 0;
        }
        if (c >= 0xf0 && c <= 0xf4) {
            unsigned lo = c == 0xf0 ? 0x90 : 0x80, hi = c == 0xf4 ? 0x8f : 0xbf;
            return tail(1, lo, hi) && tail(2, 0x80, 0xbf) && tail(3, 0x80, 0xbf) ? 4 : 0;
        }
        return 0;
    }

    void json_entry(const entry &e, const void *data) {
        out.add(any_json ? ",\n  " : "\n  ");
        any_json = true;
        out.add("{\"option\": ");
        json_string(e.name(), e.v.r.whole ? "" : "-o ");
        out.add(", \"value\": ");
        switch (e.value.what) {
        case text_kind::flag:
        case text_kind::boolean:
            out.add(e.value.yes ? "true" : "false");
            break;
        case text_kind::number: {
            field_text n;
            vantok_impl::read_field(e.v, data, vantok_impl::style::json, n);
            no_memory = no_memory || n.no_memory;
            out.add(string_view(n.text ? n.text : "null", n.text ? n.len : 4));
            break;
        }
        case text_kind::string:
        case text_kind::choice:
            if (secret_shown(e))
                json_string(e.value_text());
            else
                out.add("null");
            break;
        case text_kind::none:
            break;
        }
        if (e.value.secret) out.add(", \"secret\": true");
        if (e.has_default) out.add(e.at_default ? ", \"default\": true" : ", \"default\": false");
        out.add('}');
    }

    // ---- records ----

    // Per entry of the record, in docs order, when the start-up gives
    // them: its default's text (NULL for none), in place of a copy of the
    // record, and where the argument whose value stands came from.
    const char *const *default_texts = nullptr;
    const char *const *origins = nullptr;

    void record(const vantok_record &rec, const void *def) {
        row_finder rows;
        if (!rows.read(rec.opts)) {
            no_memory = true;
            return;
        }
        text items;
        size_t k = 0;
        for (const vantok_opt_doc *d = rec.docs; d && d->templ && !cannot && !no_memory;
             d = vantok_impl::entry_end(d), k++) {
            if (vantok_impl::hidden(d) && !(flags & VANTOK_DUMP_HIDDEN)) continue;
            entry e;
            e.o = rows.find(d->templ);
            if (!e.o || e.o->offset < 0) continue;
            vantok_impl::read_value_row(*e.o, e.v);
            vantok_impl::read_field(e.v, rec.data, vantok_impl::style::text, e.value);
            no_memory = no_memory || e.value.no_memory;
            if (e.value.what == text_kind::none) continue;
            e.has_default = def != nullptr || default_texts;
            e.at_default = false;
            if (default_texts) {
                const char *t = default_texts[k];
                e.at_default = t && std::strlen(t) == e.value.len &&
                               !std::memcmp(t, e.value.text, e.value.len);
            } else if (def && e.v.value_bytes) {
                // The same bytes give the same text, and other bytes another.
                e.at_default =
                    !std::memcmp(static_cast<const char *>(rec.data) + e.o->offset,
                                 static_cast<const char *>(def) + e.o->offset, e.v.value_bytes);
            } else if (def) {
                field_text d0;
                vantok_impl::read_field(e.v, def, vantok_impl::style::text, d0);
                no_memory = no_memory || d0.no_memory;
                e.at_default = d0.what != text_kind::none && d0.len == e.value.len &&
                               !std::memcmp(d0.text, e.value.text, d0.len);
            }
            if (format == VANTOK_DUMP_LINES) {
                if (origins && origins[k] && !(e.flag() && !e.value.yes)) {
                    out.add("# from ");
                    out.add(origins[k]);
                    out.add('\n');
                }
                line(e);
            } else if (format == VANTOK_DUMP_OPTS)
                opts_entry(e, items);
            else
                json_entry(e, rec.data);
        }
        if (format == VANTOK_DUMP_OPTS) {
            if (items.failed) out.failed = true;
            if (items.n) word(out, string_view(items.p, items.n));
            out.add('\n');
        }
    }
};

} // namespace

extern "C" int vantok_opt_dump(FILE *out, int format, const struct vantok_record *records,
                               const void *const *defaults, unsigned flags) {
    if (!out || format < VANTOK_DUMP_LINES || format > VANTOK_DUMP_JSON) return -1;
    dump d;
    d.format = format;
    d.flags = flags;
    if (format == VANTOK_DUMP_JSON) d.out.add("{\"options\": [");
    for (size_t i = 0; records && (records[i].opts || records[i].docs); i++) {
        if (!records[i].opts || !records[i].data) continue;
        d.record(records[i], defaults ? defaults[i] : nullptr);
        if (d.cannot || d.no_memory || d.out.failed) return -1;
    }
    if (format == VANTOK_DUMP_JSON) d.out.add(d.any_json ? "\n]}\n" : "]}\n");
    if (d.out.failed) return -1;
    if (d.out.n && std::fwrite(d.out.p, 1, d.out.n, out) != d.out.n) return -1;
    return std::fflush(out) != 0 || std::ferror(out) ? -1 : 0;
}

size_t vantok_impl::dump_entries(const vantok_record &rec) {
    size_t n = 0;
    for (const vantok_opt_doc *d = rec.docs; d && d->templ; d = entry_end(d))
        n++;
    return n;
}

bool vantok_impl::dump_texts(const vantok_record &rec, char **texts) {
    row_finder rows;
    if (!rows.read(rec.opts)) return false;
    size_t k = 0;
    for (const vantok_opt_doc *d = rec.docs; d && d->templ; d = entry_end(d), k++) {
        texts[k] = nullptr;
        const fuse_opt *o = rows.find(d->templ);
        if (!o || o->offset < 0) continue;
        value_row v;
        read_value_row(*o, v);
        field_text t;
        read_field(v, rec.data, style::text, t);
        if (t.no_memory) return false;
        if (t.what == text_kind::none) continue;
        texts[k] = static_cast<char *>(std::malloc(t.len + 1));
        if (!texts[k]) return false;
        std::memcpy(texts[k], t.text, t.len);
        texts[k][t.len] = '\0';
    }
    return true;
}

int vantok_impl::dump_lines(FILE *out, const vantok_record *records,
                            const char *const *const *default_texts,
                            const char *const *const *origins) {
    dump d;
    d.format = VANTOK_DUMP_LINES;
    d.flags = 0;
    for (size_t i = 0; records && (records[i].opts || records[i].docs); i++) {
        if (!records[i].opts || !records[i].data) continue;
        d.default_texts = default_texts ? default_texts[i] : nullptr;
        d.origins = origins ? origins[i] : nullptr;
        d.record(records[i], nullptr);
        if (d.cannot || d.no_memory || d.out.failed) return -1;
    }
    if (d.out.n && std::fwrite(d.out.p, 1, d.out.n, out) != d.out.n) return -1;
    return std::fflush(out) != 0 || std::ferror(out) ? -1 : 0;
}
