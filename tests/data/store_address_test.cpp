#include "data/engine/server_link.h"
#include "data/engine/sql_dialect.h"
#include "data/engine/store_address.h"
#include "data/schema/stored_names.h"

#include <gtest/gtest.h>

using namespace zartav;

TEST(StoreAddress, ReadsFilesAndServerUrlsAndNeverShowsAPassword) {
    struct Case {
        const char* text;
        bool ok;
        StoreEngine engine;
        const char* host;
        int port;
        const char* user;
        const char* password;
        const char* database;
        const char* sslmode;
        const char* display;
    };
    const Case cases[] = {
        {"/srv/zartav/Data.db", true, StoreEngine::File, "", 0, "", "", "", "", "/srv/zartav/Data.db"},
        {"postgresql://desk@10.0.0.5:5433/farms?sslmode=require", true, StoreEngine::Server, "10.0.0.5", 5433, "desk",
         "", "farms", "require", "postgresql://desk@10.0.0.5:5433/farms?sslmode=require"},
        {"POSTGRES://desk:s3cr%40t@server/farms", true, StoreEngine::Server, "server", 0, "desk", "s3cr@t", "farms", "",
         "postgresql://desk@server/farms"},
        {"postgresql://desk@server/farms?password=hidden&connect_timeout=3", true, StoreEngine::Server, "server", 0,
         "desk", "hidden", "farms", "", "postgresql://desk@server/farms?connect_timeout=3"},
        {"postgresql://desk@server/farms?sslmode=verify-full&sslpassword=key%20phrase", true, StoreEngine::Server, "server", 0,
         "desk", "", "farms", "verify-full", "postgresql://desk@server/farms?sslmode=verify-full"},
        {"postgresql://[::1]:5432/farms", true, StoreEngine::Server, "::1", 5432, "", "", "farms", "",
         "postgresql://[::1]:5432/farms"},
        {"postgresql:///farms?host=%2Fvar%2Frun%2Fpostgresql", true, StoreEngine::Server, "", 0, "", "", "farms", "",
         "postgresql:///farms?host=%2Fvar%2Frun%2Fpostgresql"},
        {"postgresql://a,b/farms", false, StoreEngine::Server, "", 0, "", "", "", "", ""},
        {"postgresql://server:99999/farms", false, StoreEngine::Server, "", 0, "", "", "", "", ""},
        {"postgresql://server/farms?sslmode", false, StoreEngine::Server, "", 0, "", "", "", "", ""},
        {"postgresql://server/%zz", false, StoreEngine::Server, "", 0, "", "", "", "", ""},
        {"   ", false, StoreEngine::File, "", 0, "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QString why;
        const std::optional<StoreAddress> a = StoreAddress::parse(QString::fromUtf8(c.text), &why);
        ASSERT_EQ(a.has_value(), c.ok) << why.toStdString();
        if (!c.ok) {
            EXPECT_FALSE(why.isEmpty());
            continue;
        }
        EXPECT_EQ(a->engine(), c.engine);
        EXPECT_EQ(a->host(), QString::fromUtf8(c.host));
        EXPECT_EQ(a->port(), c.port);
        EXPECT_EQ(a->user(), QString::fromUtf8(c.user));
        EXPECT_EQ(a->password(), QString::fromUtf8(c.password));
        EXPECT_EQ(a->database(), QString::fromUtf8(c.database));
        EXPECT_EQ(a->option("sslmode"), QString::fromUtf8(c.sslmode));
        EXPECT_EQ(a->display(), QString::fromUtf8(c.display));
        // The display form reads back as the same store.
        const std::optional<StoreAddress> again = StoreAddress::parse(a->display());
        ASSERT_TRUE(again.has_value());
        EXPECT_TRUE(again->sameStore(*a));
        EXPECT_TRUE(again->password().isEmpty());
    }
}

// Every user of the computer reads a program's arguments in the process list.
TEST(StoreAddress, APasswordOnTheCommandLineIsWarnedOfFarsiFirst) {
    const struct {
        QStringList arguments;
        bool warned;
    } cases[] = {
        {{"--store", "postgresql://office:secret@server/zartav"}, true},
        {{"--store=postgresql://office:secret@server/zartav"}, true},
        {{"copy-store", "Data.db", "postgres://server/zartav?sslmode=require&password=secret"}, true},
        {{"--db", "postgresql://office@server/zartav?sslkey=desk.key&sslpassword=phrase"}, true},
        {{"--db", "postgresql://office@server/zartav?sslmode=require"}, false},
        {{"--db", "Data:secret@x.db"}, false},  // a file's name
        {{"postgresql://office:@server/zartav"}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        const QStringList warning = passwordInArgumentsWarning(c.arguments);
        EXPECT_EQ(warning.isEmpty(), !c.warned) << c.arguments.join(' ').toStdString();
        if (!c.warned) continue;
        ASSERT_EQ(warning.size(), 2);
        EXPECT_EQ(warning[0], QStringLiteral("هشدار: نشاني سرور در خط فرمان گذرواژه دارد و هر كاربر اين رايانه آن را در "
                                             "فهرست برنامه هاي در حال اجرا مي بيند؛ گذرواژه را در فايل ~/.pgpass بگذاريد "
                                             "و از نشاني برداريد."));
        EXPECT_TRUE(warning[1].startsWith(QStringLiteral("warning: ")) && warning[1].contains(QStringLiteral("~/.pgpass")));
    }
}

TEST(SqlDialect, TheServerGetsTheStoredNamesAndTheFileTheStatementAsWritten) {
    struct Case {
        const char* given;
        const char* server;
    };
    const Case cases[] = {
        {"Select Distinct [كد گله] As R From [VaskorTemp]", R"(Select Distinct "كد گله" As R From "VaskorTemp")"},
        {"Select Distinct [نام گاوداري] as Res From VaskorTemp ", R"(Select Distinct "نام گاوداري" as Res From "VaskorTemp" )"},
        {"select name_sp, [REGNO_SPF] from dossperm where id > 1",
         R"(select "Name_Sp", "RegNo_SPF" from "DosSperm" where "ID" > 1)"},
        // literals, quoted names and comments stay as they are; unknown names too
        {"Select '[كد گله] VaskorTemp' , \"VaskorTemp\" From T -- [ID]\n/* id */ Where [نام غلط] = 'it''s'",
         "Select '[كد گله] VaskorTemp' , \"VaskorTemp\" From T -- [ID]\n/* id */ Where \"نام غلط\" = 'it''s'"},
        // two blanks are part of the name; one blank is another name
        {"Select [نوع تلقيح  1], [نوع تلقيح 1] From VaskorTemp", R"(Select "نوع تلقيح  1", "نوع تلقيح 1" From "VaskorTemp")"},
        {"Select 1e5, [a\"b] Limit 3", R"(Select 1e5, "a""b" Limit 3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        const QString given = QString::fromUtf8(c.given);
        EXPECT_EQ(SqlDialect::of(StoreEngine::Server).translate(given, schema::storedNames()), QString::fromUtf8(c.server));
        EXPECT_EQ(SqlDialect::of(StoreEngine::File).translate(given, schema::storedNames()), given);
    }
    EXPECT_EQ(SqlDialect::of(StoreEngine::File).quote("كد گله"), QStringLiteral("[كد گله]"));
    EXPECT_EQ(SqlDialect::of(StoreEngine::Server).quote("كد گله"), QStringLiteral("\"كد گله\""));
}

// The failures an office meets reach the user in Farsi first; the client library's words follow.
TEST(ServerLink, KnownConnectionFailuresHaveAFarsiReason) {
    const struct {
        const char* words;
        const char* reason;
    } cases[] = {
        {"server does not support SSL, but SSL was required",
         "اين سرور اتصال رمزدار (SSL/TLS) را نمي پذيرد و اين رايانه اتصال رمزدار خواسته است."},
        {"FATAL:  password authentication failed for user \"desk\"", "سرور نام كاربر يا رمز عبور را نپذيرفت."},
        {"FATAL:  database \"farms\" does not exist", "پايگاه يا كاربري كه نام برده شده روي سرور نيست."},
        {"connection to server at \"127.0.0.1\", port 1 failed: Connection refused",
         "در اين نشاني و درگاه سروري پاسخ نمي دهد."},
        {"something no one has seen", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(server::failureReason(QString::fromUtf8(c.words)), QString::fromUtf8(c.reason));
    }
}
