// The store on the server: passwords, TLS, rights, a lost link, a commit whose answer is lost,
// and an empty database found by several desks at once.
#include "data/engine/pg_driver.h"
#include "data/tdm.h"

#include "link_cutter.h"
#include "pinned.h"
#include "sql_test_database.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>

#include <thread>

using namespace zartav;

namespace {

const QString kHerd = QStringLiteral("كد گله");
// Every test program uses the same password for the password role, so they can run at once.
const QString kPassword = QStringLiteral("desk-Pa55 word");

class ServerStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZARTAV_REQUIRE_STORE(store, test::Engine::PostgreSQL, false);
    }

    // A login role of the test server, made once per server (several test programs ask at once).
    static void ensureRole(const QString& role, const QString& password = {}) {
        const QString login = password.isEmpty() ? QStringLiteral("LOGIN")
                                                 : QStringLiteral("LOGIN PASSWORD '%1'").arg(password);
        const QString error = test::serverAdminExec(
            {QStringLiteral("DO $$ BEGIN CREATE ROLE %1 %2; EXCEPTION WHEN duplicate_object OR unique_violation THEN "
                            "NULL; END $$")
                 .arg(role, login)});
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    void grant(const QString& role, const QString& rights) {
        ASSERT_TRUE(store->exec(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(store->schemaName(), role)));
        ASSERT_TRUE(store->exec(QStringLiteral("GRANT %1 ON ALL TABLES IN SCHEMA %2 TO %3").arg(rights, store->schemaName(), role)));
    }

    // The store made and filled by its owner first.
    void createTables() {
        TDM owner;
        ASSERT_TRUE(owner.Maincon.open(store->address())) << owner.Maincon.technicalError().toStdString();
        ASSERT_TRUE(owner.TVascor.open());
        ASSERT_TRUE(owner.TVascor.insert());
        owner.TVascor.setValue(kHerd, "12");
        ASSERT_TRUE(owner.TVascor.post());
    }

    std::unique_ptr<test::TestStore> store;
};

}  // namespace

TEST_F(ServerStoreTest, PasswordsComeFromTheClientLibraryOrAreAskedAndNeverShown) {
    const QString role = qEnvironmentVariable("ZARTAV_PG_PASSWORD_ROLE");
    ASSERT_FALSE(role.isEmpty()) << "the test server names no password role";
    ensureRole(role, kPassword);
    ASSERT_TRUE(test::serverAdminExec({QStringLiteral("ALTER ROLE %1 PASSWORD '%2'").arg(role, kPassword)}).isEmpty());
    createTables();
    grant(role, "SELECT, INSERT, UPDATE, DELETE");

    QTemporaryDir dir;
    const QString passFile = dir.filePath("pgpass");
    {
        QFile f(passFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("*:*:*:%1:%2\n").arg(role, kPassword).toUtf8());
        f.close();
        QFile::setPermissions(passFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    const QString plain = store->addressFor(role);
    const QString withPassword =
        store->addressFor(role + QLatin1Char(':') + QString::fromLatin1(QUrl::toPercentEncoding(kPassword)));
    struct Case {
        const char* name;
        QString address;
        const char* variable;  // set to `value` for this case
        QString value;
        bool prompt;
        std::optional<QString> answer;
        bool opens;
        int asked;
    };
    const QList<Case> cases = {
        {"nothing anywhere, nobody to ask", plain, nullptr, {}, false, std::nullopt, false, 0},
        {"asked and answered", plain, nullptr, {}, true, kPassword, true, 1},
        {"asked and declined", plain, nullptr, {}, true, std::nullopt, false, 1},
        {"asked, a wrong answer", plain, nullptr, {}, true, QStringLiteral("wrong"), false, 1},
        {"PGPASSWORD", plain, "PGPASSWORD", kPassword, true, std::nullopt, true, 0},
        {"PGPASSFILE", plain, "PGPASSFILE", passFile, true, std::nullopt, true, 0},
        {"in the address", withPassword, nullptr, {}, true, std::nullopt, true, 0},
    };
    // No ~/.pgpass of the machine's user takes part.
    const test::PinnedVariable noPassFile("PGPASSFILE", dir.filePath("none").toUtf8());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<test::PinnedVariable> variable;
        if (c.variable) variable.emplace(c.variable, c.value.toUtf8());
        TDM dm;
        QStringList prompts;
        if (c.prompt) {
            dm.Maincon.setPasswordPrompt([&](const QString& prompt) {
                prompts << prompt;
                return c.answer;
            });
        }
        EXPECT_EQ(dm.Maincon.open(c.address), c.opens) << dm.Maincon.technicalError().toStdString();
        EXPECT_EQ(prompts.size(), c.asked);
        for (const QString& prompt : prompts) EXPECT_TRUE(prompt.contains(role)) << prompt.toStdString();
        EXPECT_FALSE(dm.Maincon.displayName().contains(kPassword));
        EXPECT_FALSE(dm.Maincon.errorText().contains(kPassword));
        if (c.opens) {
            EXPECT_FALSE(dm.Maincon.isReadOnly());
            ASSERT_TRUE(dm.TVascor.open());
            EXPECT_EQ(dm.TVascor.rowCount(), 1);
            // The password is held for a new link: the server drops this one, the desk goes on.
            QSqlQuery pid(dm.Maincon.database());
            ASSERT_TRUE(pid.exec("SELECT pg_backend_pid()") && pid.next());
            ASSERT_TRUE(store->exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid.value(0).toLongLong())));
            pid.finish();
            ASSERT_TRUE(dm.TVascor.insert());
            dm.TVascor.setValue(kHerd, c.name);
            EXPECT_TRUE(dm.TVascor.post()) << dm.TVascor.errorText().toStdString();
            EXPECT_EQ(prompts.size(), c.asked);
            ASSERT_TRUE(dm.TVascor.locateId(dm.TVascor.id()));
            ASSERT_TRUE(dm.TVascor.remove());
        } else {
            EXPECT_TRUE(dm.Maincon.errorText().contains(dm.Maincon.displayName()));
        }
    }
}

TEST_F(ServerStoreTest, TheLinkIsEncryptedWhenTheAddressAsksForIt) {
    if (qEnvironmentVariable("ZARTAV_PG_SSL") != QLatin1String("1")) {
        if (!test::pgRequired()) GTEST_SKIP() << "the test server has no TLS";
        FAIL() << "the test server has no TLS";
    }
    const struct {
        QString query;
        bool encrypted;
    } cases[] = {
        {QStringLiteral("sslmode=require"), true},
        {QStringLiteral("sslmode=verify-ca&sslrootcert=") + qEnvironmentVariable("ZARTAV_PG_CERT"), true},
        {QStringLiteral("sslmode=disable"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        TDM dm;
        ASSERT_TRUE(dm.Maincon.open(store->addressFor({}, c.query)))
            << dm.Maincon.technicalError().toStdString();
        QSqlQuery q(dm.Maincon.database());
        ASSERT_TRUE(q.exec("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()") && q.next());
        EXPECT_EQ(q.value(0).toBool(), c.encrypted);
    }
}

TEST_F(ServerStoreTest, ARoleThatMayOnlyReadWorksReadOnly) {
    createTables();
    ensureRole(QStringLiteral("zartav_reader"));
    grant(QStringLiteral("zartav_reader"), QStringLiteral("SELECT"));
    TDM dm;
    ASSERT_TRUE(dm.Maincon.open(store->addressFor(QStringLiteral("zartav_reader"))))
        << dm.Maincon.technicalError().toStdString();
    EXPECT_TRUE(dm.Maincon.isReadOnly());
    ASSERT_TRUE(dm.TVascor.open());
    ASSERT_TRUE(dm.TDosSperm.open());
    EXPECT_EQ(dm.TVascor.value(kHerd), "12");
    ASSERT_TRUE(dm.TVascor.insert());
    dm.TVascor.setValue(kHerd, "13");
    EXPECT_FALSE(dm.TVascor.post());
    EXPECT_EQ(dm.TVascor.saveFailure(), SaveFailure::Refused);
    dm.TVascor.cancel();
    EXPECT_EQ(store->scalar("SELECT COUNT(*) FROM \"VaskorTemp\"").toInt(), 1);
}

TEST_F(ServerStoreTest, AnUnreachableServerIsNamedWithoutItsPassword) {
    TDM dm;
    const QString address = QStringLiteral("postgresql://desk:TopSecret@127.0.0.1:1/farms?connect_timeout=2");
    EXPECT_FALSE(dm.Maincon.open(address));
    const QString text = dm.Maincon.errorText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("اتصال به سرور اطلاعات زير برقرار نشد"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("postgresql://desk@127.0.0.1:1/farms?connect_timeout=2")));
    EXPECT_FALSE(text.contains(QStringLiteral("TopSecret")));
    EXPECT_FALSE(dm.TVascor.open());
}

TEST_F(ServerStoreTest, ADatabaseOfAnotherProgramIsLeftAlone) {
    ASSERT_TRUE(store->exec("CREATE TABLE people (name text)"));
    TDM dm;
    EXPECT_FALSE(dm.Maincon.open(store->address()));
    EXPECT_FALSE(store->scalar("SELECT to_regclass('\"VaskorTemp\"') IS NOT NULL").toBool());
}

// Desks started together on an empty database: each finds both tables, none fails.
TEST_F(ServerStoreTest, DesksStartingAtOnceOnAnEmptyDatabaseAllOpen) {
    constexpr int kDesks = 4;
    std::vector<std::thread> desks;
    std::atomic<int> opened{0};
    for (int i = 0; i < kDesks; ++i) {
        desks.emplace_back([&] {
            Connection connection;
            if (connection.open(store->address())) ++opened;
            connection.close();
        });
    }
    for (std::thread& desk : desks) desk.join();
    EXPECT_EQ(opened.load(), kDesks);
    EXPECT_EQ(store->scalar("SELECT count(*) FROM pg_trigger WHERE tgrelid = '\"VaskorTemp\"'::regclass "
                            "AND tgname = 'zartav_records'").toInt(), 1);
}

// The link drops after the server committed a new record but before its answer came: OK pressed
// again finds the record stored and saves onto it what was typed since, never a second record.
TEST_F(ServerStoreTest, OkAgainAfterALostCommitAnswerSavesTheNewRecordOnce) {
    const QString port = qEnvironmentVariable("ZARTAV_PG_PORT");
    test::LinkCutter cutter(qEnvironmentVariable("ZARTAV_PG_HOST"), port.toUShort());
    ASSERT_NE(cutter.port(), 0);
    // In clear, so the relay can see the commit go by.
    QString address = store->addressFor({}, QStringLiteral("sslmode=disable"));
    address.replace(QLatin1Char(':') + port + QLatin1Char('/'), QStringLiteral(":%1/").arg(cutter.port()));
    const QString kBody = QStringLiteral("بدن"), kWeight = QStringLiteral("وزن");
    struct Case {
        const char* what;
        const char* typedSince;  // into the weight box between the two presses of OK
    };
    const Case cases[] = {{"nothing typed since", nullptr}, {"the weight typed since", "38"}};
    int body = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TDM dm;
        ASSERT_TRUE(dm.Maincon.open(address)) << dm.Maincon.technicalError().toStdString();
        ASSERT_TRUE(dm.TVascor.open());
        ASSERT_TRUE(dm.TVascor.insert());
        const QString tag = QStringLiteral("B-%1").arg(++body);
        dm.TVascor.setValue(kBody, tag);
        dm.TVascor.setValue(kWeight, QStringLiteral("35"));
        const QString stored = QStringLiteral("SELECT count(*) FROM \"VaskorTemp\" WHERE \"بدن\" = '%1'").arg(tag);

        cutter.cutAnswerAfter("COMMIT");
        EXPECT_FALSE(dm.TVascor.post());
        EXPECT_EQ(dm.TVascor.saveFailure(), SaveFailure::Unreachable);
        ASSERT_EQ(store->scalar(stored).toInt(), 1) << "the server committed it";

        if (c.typedSince) dm.TVascor.setValue(kWeight, QString::fromUtf8(c.typedSince));
        ASSERT_TRUE(dm.TVascor.post()) << dm.TVascor.errorText().toStdString();
        EXPECT_EQ(store->scalar(stored).toInt(), 1);
        EXPECT_EQ(dm.TVascor.value(kBody), tag);
        EXPECT_EQ(store->scalar(QStringLiteral("SELECT \"وزن\" FROM \"VaskorTemp\" WHERE \"بدن\" = '%1'").arg(tag)).toString(),
                  QString::fromUtf8(c.typedSince ? c.typedSince : "35"));
    }
}

// No session holds every desk's save: the lock the history's trigger waits for is one a desk's
// role cannot take, and a lock it can take (on the record being saved) is waited for only within
// a save's bound, which then fails as an outage does and keeps what was typed.
TEST_F(ServerStoreTest, NoRoleHoldsTheDesksSaves) {
    const QString role = QStringLiteral("zartav_lock_desk");
    ensureRole(role);
    createTables();
    for (const QString& grant : {QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(store->schemaName(), role),
                                 QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON \"VaskorTemp\", \"DosSperm\" TO %1").arg(role),
                                 QStringLiteral("GRANT SELECT ON \"VaskorHistory\" TO %1").arg(role)})
        ASSERT_TRUE(store->exec(grant));
    const struct {
        const char* what;
        const char* hold;  // run by another session of the desks' role, kept till the save is over
        bool holds;        // whether that session gets its lock
        bool saves;
    } cases[] = {
        {"the lock the history's writers once shared", "SELECT pg_advisory_lock(7261543022)", true, true},
        {"the lock the store's making takes", "SELECT pg_advisory_lock(7261543021)", true, true},
        {"the history's head row", "SELECT 1 FROM \"VaskorHistoryHead\" FOR UPDATE", false, true},
        {"the record being saved", "SELECT 1 FROM \"VaskorTemp\" FOR UPDATE", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Connection holder;
        ASSERT_TRUE(holder.open(store->addressFor(role))) << holder.technicalError().toStdString();
        QSqlQuery hold(holder.database());
        ASSERT_TRUE(hold.exec("BEGIN"));
        EXPECT_EQ(hold.exec(QString::fromUtf8(c.hold)), c.holds) << hold.lastError().text().toStdString();

        TDM dm;
        ASSERT_TRUE(dm.Maincon.open(store->addressFor(role))) << dm.Maincon.technicalError().toStdString();
        // As the window's worker bounds a save.
        pg::setAnswerTimeout(dm.Maincon.database(), 2500);
        ASSERT_TRUE(dm.TVascor.open());
        ASSERT_TRUE(dm.TVascor.edit());
        dm.TVascor.setValue(kHerd, QString::fromUtf8(c.what));
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(dm.TVascor.post(), c.saves) << dm.TVascor.errorText().toStdString();
        EXPECT_LT(clock.elapsed(), 2500);
        if (!c.saves) {
            EXPECT_EQ(dm.TVascor.saveFailure(), SaveFailure::Unreachable);
            EXPECT_EQ(dm.TVascor.state(), RecordState::Edit);
            EXPECT_EQ(dm.TVascor.value(kHerd), QString::fromUtf8(c.what));
        }
        hold.exec("ROLLBACK");
        hold.exec("SELECT pg_advisory_unlock_all()");
    }
}
