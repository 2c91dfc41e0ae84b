// A window converting what the clerk typed by itself: the check names it.
void FrmBoni::BtnOK_Click() {
    const qint32 quantite = KorvaneFunctions::CLng(TxtQuantite->text());
    const std::optional<QString> reponse = KorvaneFunctions::InputBox(QStringLiteral("Numéro :"), QStringLiteral("Boni"));
    Modif(KorvaneFunctions::CLng(*reponse));
    // Read by the reader: not named.
    const std::optional<qint32> lu = KorvaneFunctions::WholeEntry(TxtQuantite->text());
}
