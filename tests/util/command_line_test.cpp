// Both programs answer --help and --version in the usual GNU form, without a display, and
// zartav-cli reports a wrong command line on standard error with status 2.
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ProgramRun {
    int status = -1;
    QString out;
    QString err;
};

ProgramRun run(const char* program, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));  // --help must not need any display
    env.remove(QStringLiteral("DISPLAY"));
    p.setProcessEnvironment(env);
    p.start(QString::fromUtf8(program), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace

TEST(CommandLine, HelpAndVersionInGnuForm) {
    const struct {
        const char* program;
        QStringList args;
        const char* firstLine;  // of standard output
    } cases[] = {
        {ZARTAV_PROGRAM, {"--help"}, "Usage: zartav [OPTION]..."},
        {ZARTAV_PROGRAM, {"--version"}, "zartav (Zartav) "},
        {ZARTAV_CLI, {"--help"}, "Usage: zartav-cli COMMAND [ARGUMENT]..."},
        {ZARTAV_CLI, {"--version"}, "zartav-cli (Zartav) "},
        {ZARTAV_CLI, {"to-gregorian", "--help"}, "Usage: zartav-cli to-gregorian [DATE ...]"},
    };
    for (const auto& c : cases) {
        const ProgramRun r = run(c.program, c.args);
        const QString what = c.args.join(' ');
        EXPECT_EQ(r.status, 0) << what.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(QString::fromUtf8(c.firstLine))) << what.toStdString() << ": " << r.out.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << what.toStdString() << ": " << r.err.toStdString();
    }
    const ProgramRun help = run(ZARTAV_PROGRAM, {"--help"});
    EXPECT_TRUE(help.out.contains("--help     display this help and exit"));
    EXPECT_TRUE(help.out.contains("--version  output version information and exit"));
    EXPECT_TRUE(run(ZARTAV_CLI, {"--version"}).out.contains("Copyright (C) "));
}

TEST(CommandLine, WrongCliCommandLinesPrintUsageOnStandardErrorAndExitTwo) {
    const struct {
        QStringList args;
        const char* reason;
    } cases[] = {
        {{}, "a command is needed"},
        {{"no-such-command"}, "unknown command 'no-such-command'"},
        {{"--frobnicate"}, "unrecognized option '--frobnicate'"},
    };
    for (const auto& c : cases) {
        const ProgramRun r = run(ZARTAV_CLI, c.args);
        EXPECT_EQ(r.status, 2) << c.reason;
        EXPECT_TRUE(r.out.isEmpty()) << c.reason;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.reason))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("Usage: zartav-cli COMMAND")) << c.reason;
    }
}

// A password in a server address is in the process list for every local user to read: both
// programs say so before they do anything else with it.
TEST(CommandLine, APasswordInAServerAddressIsWarnedOfOnStandardError) {
    const QString address = QStringLiteral("postgresql://office:secret@127.0.0.1:1/zartav?connect_timeout=2");
    const QString farsi = QStringLiteral("هشدار: نشاني سرور در خط فرمان گذرواژه دارد");
    QTemporaryDir dir;
    const ProgramRun cli = run(ZARTAV_CLI, {"export", "--db", address, dir.filePath("out.csv")});
    EXPECT_EQ(cli.status, 1);
    EXPECT_TRUE(cli.err.contains(QStringLiteral("zartav-cli: ") + farsi)) << cli.err.toStdString();
    EXPECT_TRUE(cli.err.contains(QStringLiteral("\nzartav-cli: warning: the server address on the command line holds a password")));
    EXPECT_FALSE(run(ZARTAV_CLI, {"export", "--db", "postgresql://office@127.0.0.1:1/zartav?connect_timeout=2",
                                  dir.filePath("out.csv")})
                     .err.contains(farsi));

    // The program itself, until its window shows.
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath("config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath("data"));
    program.setProcessEnvironment(env);
    program.start(QString::fromUtf8(ZARTAV_PROGRAM), {"--store", address});
    QString err;
    for (int i = 0; i < 100 && !err.contains(QStringLiteral("warning:")); ++i) {
        program.waitForReadyRead(100);
        err += QString::fromUtf8(program.readAllStandardError());
    }
    program.kill();
    program.waitForFinished();
    const qsizetype warned = err.indexOf(QStringLiteral("zartav: ") + farsi);
    EXPECT_GE(warned, 0) << err.toStdString();
    EXPECT_GT(err.indexOf(QStringLiteral("zartav: warning: the server address")), warned);
}
