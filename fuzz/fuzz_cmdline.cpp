// fuzz_cmdline.cpp - fuse_parse_cmdline on any argument list: the input,
// split on NUL bytes, is argv. The record and the output must be what the
// reference reading of the input says they are.
#include "model.h"

#include <fuse_lowlevel.h>

using model::check;
using model::event;

static const char *const mount_pass[] = {VANTOK_MOUNT_OPTIONS, nullptr};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    model::input in;
    model::split_args(data, size, in);
    std::vector<std::string> before = in.pieces;
    model::reading r = model::read(in.args);
    // The last-stage check before the stage, with the mount options let
    // through, names what neither knows.
    model::check_unknowns(in.args, r, nullptr, mount_pass);

    // What the reading says: consumed options set flags, the first
    // non-option is the mount point, a second one fails.
    std::vector<event> kept;
    int debug = 0, fg = 0, help = 0, version = 0, named = 0, nonopts = 0;
    std::string mountpoint;
    bool fails = r.missing_list;
    for (const event &e : r.events) {
        const std::string &t = e.text;
        if (e.k == model::nonopt) {
            if (++nonopts == 1) mountpoint = t;
            if (nonopts == 2) {
                fails = true;
                break;
            }
        } else if (e.k == model::whole && (t == "-d" || t == "-f" || t == "-s" || t == "-h" ||
                                           t == "--help" || t == "-V" || t == "--version")) {
            debug |= t == "-d";
            fg |= t == "-d" || t == "-f";
            help |= t == "-h" || t == "--help";
            version |= t == "-V" || t == "--version";
        } else if (e.k == model::item && t == "debug") {
            debug = fg = 1;
        } else {
            named |= e.k == model::item && t.compare(0, 7, "fsname=") == 0;
            kept.push_back(e);
        }
    }
    if (!named) {
        std::string prog = in.pieces.empty() || in.null_program ? "" : in.pieces[0];
        size_t slash = prog.rfind('/');
        std::string base = slash == std::string::npos ? prog : prog.substr(slash + 1);
        kept.push_back({model::item, prog.empty() ? "fsname=vantok" : "fsname=vantok:" + base});
    }

    fuse_cmdline_opts opts;
    int rc = fuse_parse_cmdline(&in.args, &opts);
    model::check_untouched(in, before);
    check(rc == 0 || rc == -1, "result is 0 or -1");
    check(rc == (fails ? -1 : 0), "result as the reading says");
    check(opts.singlethread == 1, "singlethread");
    if (nonopts >= 1)
        check(opts.mountpoint && mountpoint == opts.mountpoint,
              "mount point is the first non-option");
    else
        check(!opts.mountpoint, "no mount point");
    if (rc == 0) {
        check(opts.debug == debug && opts.foreground == fg && opts.show_help == help &&
                  opts.show_version == version && opts.nodefault_fsname == named,
              "flags as the reading says");
        model::check_shape(in.args, in);
        check(model::read(in.args).events == kept, "output holds what was kept, in order");
        model::check_reparse(in.args);
        // What is left for the mount: the module's own options are known.
        model::check_unknowns(in.args, model::read(in.args), nullptr);
    } else {
        check(in.args.argv == (in.pieces.empty() ? nullptr : in.ptrs.data()) && !in.args.allocated,
              "failure leaves args as given");
    }
    std::free(opts.mountpoint);
    fuse_opt_free_args(&in.args);
    return 0;
}
