// vantok_stage.cpp - the list that a stage before the parse builds, to
// replace the caller's once the stage has succeeded, and the places of
// its arguments.

#include "vantok_stage.h"

#include <climits>

// Every append ends here: push_copy, push_list and start only build the string. From the call on
// `s` belongs to the list, stored or freed, so a caller must not release it.
bool vantok_impl::new_list::push(char *s) {
    if (!s) {
        out_of_memory = true;
        return false;
    }
    // Counts `s` and the closing NULL: with argc 3, slots 3 and 4 are written, so cap must be at
    // least 5.
    if (size_t(argc) + 2 > cap) {
        size_t want = size_t(argc) + 2;
        size_t slots = list_slots(want);
        auto grown = want > size_t(INT_MAX)
                         ? nullptr
                         : static_cast<char **>(std::realloc(argv, slots * sizeof(char *)));
        if (!grown) {
            std::free(s);
            out_of_memory = true;
            return false;
        }
        argv = grown;
        cap = slots;
    }
    argv[argc++] = s;
    argv[argc] = nullptr;
    // `s` is already in argv here, so a failure leaves it for the destructor; freeing it too would
    // release it twice.
    if (places && !places->set(argc - 1, cur)) {
        out_of_memory = true;
        return false;
    }
    return true;
}

bool vantok_impl::new_list::add_item(place p) {
    if (!places || places->add_item(argc - 1, p)) return true;
    out_of_memory = true;
    return false;
}

// A failed strdup reaches push() as NULL and is recorded there as out of memory.
bool vantok_impl::new_list::push_copy(const char *s) {
    return push(strdup(s));
}

bool vantok_impl::new_list::push_list(const char *list, size_t len) {
    auto s = static_cast<char *>(std::malloc(len + 3));
    if (!s) {
        out_of_memory = true;
        return false;
    }
    std::memcpy(s, "-o", 2);
    std::memcpy(s + 2, list, len);
    s[len + 2] = '\0';
    return push(s);
}

bool vantok_impl::new_list::start(const fuse_args &args) {
    bool named = args.argv && args.argc > 0 && args.argv[0];
    return push_copy(named ? args.argv[0] : "");
}

void vantok_impl::new_list::hand_over(fuse_args *args) {
    fuse_opt_free_args(args);
    *args = {argc, argv, 1};
    // *args owns the array now; left set, the destructor would free it again.
    argv = nullptr;
    argc = 0;
    cap = 0;
}
