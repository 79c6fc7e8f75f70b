// A secret typed at a terminal: the echo is off while it is read and always comes back, also
// when the program is ended by a signal in the middle (Ctrl+C at the prompt).
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "util/EcoTerminal.h"

namespace {

bool ecoLigado(int fd)
{
    termios t{};
    EXPECT_EQ(::tcgetattr(fd, &t), 0);
    return (t.c_lflag & ECHO) != 0;
}

TEST(EcoDesligado, OffForTheScopeOnly)
{
    int mestre = -1, escravo = -1;
    ASSERT_EQ(::openpty(&mestre, &escravo, nullptr, nullptr, nullptr), 0);
    ASSERT_TRUE(ecoLigado(escravo));
    {
        const mk::EcoDesligado e(escravo);
        EXPECT_TRUE(e.ativo());
        EXPECT_FALSE(ecoLigado(escravo));
    }
    EXPECT_TRUE(ecoLigado(escravo));
    ::close(escravo);
    ::close(mestre);

    int tubo[2];
    ASSERT_EQ(::pipe(tubo), 0);
    EXPECT_FALSE(mk::EcoDesligado(tubo[0]).ativo());   // not a terminal: nothing to do
    ::close(tubo[0]);
    ::close(tubo[1]);
}

TEST(EcoDesligado, KeyThatEndsTheProgramBringsTheEchoBack)
{
    struct Caso {
        const char* nome;
        char tecla;   // as typed at the terminal
        int sinal;
    };
    for (const Caso& c : {Caso{"Ctrl+C", '\x03', SIGINT}, Caso{"Ctrl+\\", '\x1c', SIGQUIT}}) {
        SCOPED_TRACE(c.nome);
        int mestre = -1;
        const pid_t filho = ::forkpty(&mestre, nullptr, nullptr, nullptr);
        ASSERT_GE(filho, 0);
        if (filho == 0) {
            const rlimit nenhum{0, 0};
            ::setrlimit(RLIMIT_CORE, &nenhum);
            const mk::EcoDesligado e(STDIN_FILENO);
            if (!e.ativo())
                ::_exit(3);
            (void)::write(STDOUT_FILENO, "P", 1);   // at the prompt
            for (;;)
                ::pause();
        }
        // Waits for the prompt, then types the key.
        char lido = 0;
        pollfd p{mestre, POLLIN, 0};
        while (lido != 'P') {
            ASSERT_EQ(::poll(&p, 1, 10000), 1) << "no prompt";
            ASSERT_EQ(::read(mestre, &lido, 1), 1);
        }
        EXPECT_FALSE(ecoLigado(mestre));
        ASSERT_EQ(::write(mestre, &c.tecla, 1), 1);
        int status = 0;
        ASSERT_EQ(::waitpid(filho, &status, 0), filho);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sinal) << "status " << status;
        EXPECT_TRUE(ecoLigado(mestre)) << "the terminal was left without echo";
        ::close(mestre);
    }
}

}  // namespace
