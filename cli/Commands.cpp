/*
 * Keeps the command table that CommandRegistration objects fill as they are constructed, hands out
 * sorted copies of it or pointers into it, and writes a command's output as UTF-8.
 */
#include "cli/Commands.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "util/Text.h"

namespace mk::cli {

namespace {

// The local static is built on first use, so registrations work in whatever order the files'
// static objects are constructed.
std::vector<Command>& registry()
{
    static std::vector<Command> r;
    return r;
}

}  // namespace

CommandRegistration::CommandRegistration(const char* name, const char* summaryUtf8, CommandFn run, Needs needs,
                                         Escrita escrita, SoLeFn soLe)
{
    registry().push_back(Command{name, summaryUtf8, run, needs, escrita, soLe});
}

std::vector<Command> commands()
{
    std::vector<Command> c = registry();
    std::sort(c.begin(), c.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
    return c;
}

// The result points into the table itself, so it holds only until another command is registered.
const Command* findCommand(const std::string& name)
{
    for (const Command& c : registry())
        if (c.name == name)
            return &c;
    return nullptr;
}

void CommandContext::out(const std::string& linha) const
{
    std::cout << win1252ToUtf8(linha) << '\n' << std::flush;
}

void CommandContext::err(const std::string& linha) const
{
    std::cout.flush();
    std::cerr << win1252ToUtf8(linha) << '\n' << std::flush;
}

}  // namespace mk::cli
