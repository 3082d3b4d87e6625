// cutivo-store: support commands on a local store folder and on encrypted files.
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "StoreCommands.h"
#include "security/SecretStore.h"
#include "security/AtRestKey.h"

namespace {

void usage(QTextStream& err) {
    err << "usage:\n"
           "  cutivo-store info DIR\n"
           "  cutivo-store check DIR [--password P | --password-stdin]\n"
           "  cutivo-store encrypt (--password P | --password-stdin) IN OUT\n"
           "  cutivo-store decrypt (--password P | --password-stdin) IN OUT\n"
           "  cutivo-store sample VERSION DIR (--password P | --password-stdin)\n"
           "check uses the machine's at-rest key unless a password is given.\n";
}

// Takes "--password P" or "--password-stdin" out of the arguments.
std::optional<QString> takePassword(QStringList& args) {
    const int inline_ = args.indexOf(QStringLiteral("--password"));
    if (inline_ >= 0 && inline_ + 1 < args.size()) {
        const QString password = args.at(inline_ + 1);
        args.remove(inline_, 2);
        return password;
    }
    const int fromStdin = args.indexOf(QStringLiteral("--password-stdin"));
    if (fromStdin >= 0) {
        args.removeAt(fromStdin);
        QTextStream in(stdin);
        return in.readLine();
    }
    return std::nullopt;
}

// The machine's key, read without ever creating one.
std::optional<QString> machineKey() {
    const auto lookup = cutivo::SecretStore::lookup(QString::fromLatin1(cutivo::AtRestKey::kService),
                                                    QString::fromLatin1(cutivo::AtRestKey::kAccount));
    if (lookup.status != cutivo::SecretStore::Status::Found || lookup.secret.isEmpty()) {
        return std::nullopt;
    }
    return lookup.secret;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);
    const auto password = takePassword(args);
    const QString command = args.value(0);
    cutivo::StoreCommands commands(out, err);
    if (command == QLatin1String("info") && args.size() == 2) {
        return commands.info(args.at(1));
    }
    if (command == QLatin1String("check") && args.size() == 2) {
        const auto key = password ? password : machineKey();
        if (!key) {
            err << "the machine's at-rest key cannot be read" << Qt::endl;
            return 1;
        }
        return commands.check(args.at(1), *key);
    }
    if ((command == QLatin1String("encrypt") || command == QLatin1String("decrypt")) &&
        args.size() == 3 && password) {
        return command == QLatin1String("encrypt") ? commands.encrypt(*password, args.at(1), args.at(2))
                                                   : commands.decrypt(*password, args.at(1), args.at(2));
    }
    if (command == QLatin1String("sample") && args.size() == 3 && password) {
        return commands.sample(args.at(1), args.at(2), *password);
    }
    usage(err);
    return 2;
}
