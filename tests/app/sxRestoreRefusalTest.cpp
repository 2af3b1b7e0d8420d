// A refused restore says why and what the user can do: each way a copy's trial can end, and a
// restore undone after its copy was in place, gives its own message.

#include "app/sxRestoreRefusal.h"

#include <gtest/gtest.h>

namespace {

const QString cHead = QStringLiteral("Не удалось восстановить резервную копию\r\n2024-06-19 10.00.00\r\nДанные "
                                     "остались прежними.\r\n\r\n");

TEST(RestoreRefusal, EachReasonHasItsMessage)
{
  using V = TsxCopyVerdict;
  using E = TsxTrialEnd;
  using R = TsxRestoreRefusal;
  const struct
  {
    const char* Name;
    TsxTrialOutcome Outcome;
    R Refusal;
    QString Message;
  } cases[] = {
    {"a damaged copy", {V::cvDoesNotLoad, E::teAnswered}, R::rrDoesNotLoad,
     QStringLiteral("Копия повреждена: программа не может её загрузить. Выберите другую резервную копию.")},
    {"a newer program's copy", {V::cvNewerProgram, E::teAnswered}, R::rrNewerProgram,
     QStringLiteral("Копию записала более новая версия программы, и эта версия не может её открыть. Откройте копию "
                    "в той версии программы, которая её записала, или обновите программу.")},
    {"a trial killed or crashed", {V::cvNoVerdict, E::teNoAnswer}, R::rrTrialNoAnswer,
     QStringLiteral("Проверка копии прервалась, не дав ответа (проверяющую программу остановила система, например "
                    "из-за нехватки памяти). Попробуйте восстановить копию ещё раз.")},
    {"a trial out of time", {V::cvNoVerdict, E::teOutOfTime}, R::rrTrialOutOfTime,
     QStringLiteral("Проверка копии не уложилась в отведённое время и была остановлена. Попробуйте ещё раз, когда "
                    "компьютер будет меньше загружен.")},
    {"a trial cancelled", {V::cvNoVerdict, E::teCancelled}, R::rrTrialCancelled,
     QStringLiteral("Проверка копии отменена. Чтобы восстановить копию, начните восстановление снова и дождитесь "
                    "конца проверки.")},
    {"a trial that could not start", {V::cvNoVerdict, E::teNotStarted}, R::rrTrialNotStarted,
     QStringLiteral("Не удалось запустить проверку копии (нет места на диске в папке данных или файл программы "
                    "заменён обновлением). Освободите место или перезапустите программу и попробуйте ещё раз.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(sxRestoreRefusal::Of(c.Outcome), c.Refusal);
    EXPECT_EQ(sxRestoreRefusal::Message(QStringLiteral("2024-06-19 10.00.00"), sxRestoreRefusal::Reason(c.Refusal)),
              cHead + c.Message);
  }
  // A copy that loads is no refusal.
  EXPECT_EQ(sxRestoreRefusal::Of({V::cvLoads, E::teAnswered}), std::nullopt);
  // The copy in place loaded, but what was kept of the data meanwhile would come back at the next
  // start: the restore is undone.
  EXPECT_EQ(sxRestoreRefusal::Message(QStringLiteral("2024-06-19 10.00.00"),
                                      sxRestoreRefusal::Reason(R::rrKeptNotRemoved)),
            cHead + QStringLiteral("Копия прежних данных, сохранённая рядом с файлом данных на время восстановления, "
                                   "не удаляется, и следующий запуск вернул бы её на место. Проверьте права на папку "
                                   "данных и попробуйте ещё раз."));
}

} // namespace
