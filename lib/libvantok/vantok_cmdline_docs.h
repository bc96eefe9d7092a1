// vantok_cmdline_docs.h - the docs of fuse_parse_cmdline's own options,
// which vantok_cmdline_docs hands out, here so that they are checked
// against the module's table where that table is compiled. Nothing here
// is exported.
#pragma once

#include "vantok.h"

namespace vantok_impl {

// The descriptions are fuse_cmdline_help's where it has the option.
// clang-format off
inline constexpr vantok_opt_doc cmdline_docs[] = {
    {"-h",        nullptr, "print help"                                   },
    {"--help",    nullptr, nullptr                                        },
    {"-V",        nullptr, "print version"                                },
    {"--version", nullptr, nullptr                                        },
    {"-d",        nullptr, "enable debug output, implies -f"              },
    {"debug",     nullptr, nullptr                                        },
    {"-f",        nullptr, "foreground mode"                              },
    {"-s",        nullptr, "single threaded mode (always enabled for now)"},
    {"fsname=",   "NAME",  "explicitly set the name of the file system"   },
    VANTOK_OPT_DOC_END,
};
// clang-format on

} // namespace vantok_impl
