// The data layer writing to the status bar through the shell's service by
// hand, instead of base/Status.h.
void notice(KorvaneFunctions::ShellServices* shell) {
    shell->StatusText("Mise à jour", 3, 0);
}
