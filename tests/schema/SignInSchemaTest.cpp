// A sign-in on a database already brought up to date changes no table: the upgrade only reads
// the catalogue, and the staging tables are emptied, not made again. Counted by the engine
// itself: an event trigger on the server, the schema cookie on the embedded engine.
#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>

#include "CompanyLoadDatabase.h"
#include "support/MotorPrueba.h"

namespace {

class SignInSchemaTest : public loadtest::CompanyLoadDatabase {
protected:
    // Starts counting the schema changes of this database.
    void countChanges() {
        if (!db.isServer()) {
            cookie = db.scalar("PRAGMA schema_version").value_or(QVariant()).toLongLong();
            return;
        }
        // Written as the server takes it: the program's dialect would not pass a function body.
        QSqlQuery q(db.handle());
        for (const char* s :
             {"CREATE TABLE public.ddl_visto (orden serial, etiqueta text, texto text)",
              "CREATE FUNCTION public.cuenta_ddl() RETURNS event_trigger LANGUAGE plpgsql AS $$ "
              "BEGIN "
              "INSERT INTO public.ddl_visto (etiqueta, texto) VALUES (tg_tag, current_query()); "
              "END $$",
              "CREATE EVENT TRIGGER cuenta_ddl ON ddl_command_start EXECUTE FUNCTION "
              "public.cuenta_ddl()"})
            ASSERT_TRUE(q.exec(QString::fromLatin1(s)))
                << s << ": " << q.lastError().text().toStdString();
    }
    // The changes since countChanges(), one line each (none: empty).
    QStringList changes() {
        if (!db.isServer()) {
            const long long now =
                db.scalar("PRAGMA schema_version").value_or(QVariant()).toLongLong();
            return now == cookie
                       ? QStringList()
                       : QStringList{
                             QStringLiteral("schema_version %1 -> %2").arg(cookie).arg(now)};
        }
        QStringList lines;
        QSqlQuery q(db.handle());
        EXPECT_TRUE(q.exec(
            "SELECT etiqueta || ': ' || left(texto, 160) FROM public.ddl_visto ORDER BY orden"))
            << q.lastError().text().toStdString();
        while (q.next()) lines << q.value(0).toString();
        return lines;
    }
    long long cookie = 0;
};

TEST_F(SignInSchemaTest, ASecondSignInChangesNoTableAndEmptiesTheStagingTables) {
    loadQuietly();
    // What an import left staged is emptied at the next sign-in, as before.
    exec("INSERT INTO IMPNOMI (RFC) VALUES ('AAA010101AAA')");
    exec("INSERT INTO IMPNOMIEXPORTA (RFC) VALUES ('AAA010101AAA')");
    countChanges();
    loadQuietly();
    EXPECT_EQ(changes(), QStringList());
    EXPECT_EQ(rows("SELECT COUNT(*) FROM IMPNOMI"), QStringList{"0"});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM IMPNOMIEXPORTA"), QStringList{"0"});
}

// A staging table of an older layout is still made again, whole.
TEST_F(SignInSchemaTest, AStagingTableOfAnOlderLayoutIsMadeAgain) {
    loadQuietly();
    exec("DROP TABLE IMPNOMIEXPORTA2");
    exec("CREATE TABLE IMPNOMIEXPORTA2 (RFC varchar(13))");
    exec("INSERT INTO IMPNOMIEXPORTA2 (RFC) VALUES ('AAA010101AAA')");
    loadQuietly();
    EXPECT_GT(layout("IMPNOMIEXPORTA2").size(), 1);
    EXPECT_EQ(rows("SELECT COUNT(*) FROM IMPNOMIEXPORTA2"), QStringList{"0"});
    countChanges();
    loadQuietly();
    EXPECT_EQ(changes(), QStringList());
}

}  // namespace
