/*
 * Switches terminal echo off while an object lives, and puts it back on destruction or when one of
 * four ending signals arrives. The constructor saves the terminal settings and the previous signal
 * actions in globals, where the handler can reach them; the destructor restores both.
 */
#include "util/EcoTerminal.h"

#include <csignal>
#include <termios.h>
#include <unistd.h>

namespace mk {

namespace {

constexpr int kSinais[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr int kQuantos = sizeof kSinais / sizeof kSinais[0];

// State read by the signal handler: one secret is asked at a time.
volatile sig_atomic_t g_ativo = 0;
int g_fd = -1;
termios g_antigo{};
struct sigaction g_anteriores[kQuantos];

extern "C" void restaurarEFinalizar(int sinal)
{
    if (g_ativo)
        ::tcsetattr(g_fd, TCSANOW, &g_antigo);
    g_ativo = 0;
    // The earlier action goes back first, so the signal raised again below has its usual effect.
    for (int i = 0; i < kQuantos; ++i)
        if (kSinais[i] == sinal)
            ::sigaction(sinal, &g_anteriores[i], nullptr);
    ::raise(sinal);   // delivered with the previous action when this handler returns
}

}  // namespace

EcoDesligado::EcoDesligado(int fd)
{
    termios antigo{};
    // A second object must not touch the globals: it would save the settings with echo already
    // off.
    if (g_ativo || ::tcgetattr(fd, &antigo) != 0)
        return;
    g_fd = fd;
    g_antigo = antigo;
    struct sigaction acao {};
    acao.sa_handler = restaurarEFinalizar;
    sigemptyset(&acao.sa_mask);
    for (int s : kSinais)
        sigaddset(&acao.sa_mask, s);
    for (int i = 0; i < kQuantos; ++i)
        ::sigaction(kSinais[i], &acao, &g_anteriores[i]);
    // Set before echo goes off, so a signal from then on finds settings to restore.
    g_ativo = 1;
    termios semEco = antigo;
    semEco.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    semEco.c_lflag |= ECHONL;
    ::tcsetattr(fd, TCSAFLUSH, &semEco);
    ativo_ = true;
}

EcoDesligado::~EcoDesligado()
{
    if (!ativo_)
        return;
    ::tcsetattr(g_fd, TCSAFLUSH, &g_antigo);
    g_ativo = 0;
    for (int i = 0; i < kQuantos; ++i)
        ::sigaction(kSinais[i], &g_anteriores[i], nullptr);
}

}  // namespace mk
