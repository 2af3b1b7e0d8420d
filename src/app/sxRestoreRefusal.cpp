/*
 * Turns the outcome of a copy trial into a restore refusal, and a refusal into text for the user.
 * Of checks the verdict first and looks at how the trial ended only when there is no verdict.
 * Reason gives each refusal one or two sentences of cause and remedy. Message puts a reason under
 * a heading with the backup folder and the note that the data stayed unchanged.
 */
#include "app/sxRestoreRefusal.h"

namespace sxRestoreRefusal {

std::optional<TsxRestoreRefusal> Of(const TsxTrialOutcome& AOutcome)
{
  // A verdict settles the case by itself: a copy that loads is never refused, whatever way the
  // trial ended.
  switch (AOutcome.Verdict) {
    case TsxCopyVerdict::cvLoads:
      return std::nullopt;
    case TsxCopyVerdict::cvDoesNotLoad:
      return TsxRestoreRefusal::rrDoesNotLoad;
    case TsxCopyVerdict::cvNewerProgram:
      return TsxRestoreRefusal::rrNewerProgram;
    case TsxCopyVerdict::cvNoVerdict:
      // With no verdict, the way the trial ended picks the refusal.
      break;
  }
  switch (AOutcome.End) {
    case TsxTrialEnd::teOutOfTime:
      return TsxRestoreRefusal::rrTrialOutOfTime;
    case TsxTrialEnd::teCancelled:
      return TsxRestoreRefusal::rrTrialCancelled;
    case TsxTrialEnd::teNotStarted:
      return TsxRestoreRefusal::rrTrialNotStarted;
    // A trial that answered but gave no verdict is handled like one that gave no answer: both fall
    // through to rrTrialNoAnswer.
    case TsxTrialEnd::teAnswered:
    case TsxTrialEnd::teNoAnswer:
      break;
  }
  // Also reached for any End value outside the listed cases.
  return TsxRestoreRefusal::rrTrialNoAnswer;
}

QString Reason(TsxRestoreRefusal ARefusal)
{
  switch (ARefusal) {
    case TsxRestoreRefusal::rrDoesNotLoad:
      return QStringLiteral("Копия повреждена: программа не может её загрузить. Выберите другую резервную копию.");
    case TsxRestoreRefusal::rrNewerProgram:
      return QStringLiteral("Копию записала более новая версия программы, и эта версия не может её открыть. Откройте "
                            "копию в той версии программы, которая её записала, или обновите программу.");
    case TsxRestoreRefusal::rrTrialNoAnswer:
      return QStringLiteral("Проверка копии прервалась, не дав ответа (проверяющую программу остановила система, "
                            "например из-за нехватки памяти). Попробуйте восстановить копию ещё раз.");
    case TsxRestoreRefusal::rrTrialOutOfTime:
      return QStringLiteral("Проверка копии не уложилась в отведённое время и была остановлена. Попробуйте ещё раз, "
                            "когда компьютер будет меньше загружен.");
    case TsxRestoreRefusal::rrTrialCancelled:
      return QStringLiteral("Проверка копии отменена. Чтобы восстановить копию, начните восстановление снова и "
                            "дождитесь конца проверки.");
    case TsxRestoreRefusal::rrTrialNotStarted:
      return QStringLiteral("Не удалось запустить проверку копии (нет места на диске в папке данных или файл "
                            "программы заменён обновлением). Освободите место или перезапустите программу и "
                            "попробуйте ещё раз.");
    // Of never returns this refusal; it is reached only when a caller passes it in directly.
    case TsxRestoreRefusal::rrKeptNotRemoved:
      return QStringLiteral("Копия прежних данных, сохранённая рядом с файлом данных на время восстановления, не "
                            "удаляется, и следующий запуск вернул бы её на место. Проверьте права на папку данных и "
                            "попробуйте ещё раз.");
  }
  // Only a value outside the enumerators gets here, and its empty reason is then dropped by
  // Message.
  return QString();
}

QString Message(const QString& ABackupFolder, const QString& AReason)
{
  // Lines are joined with CRLF: the heading, then the folder on its own line, then the note that
  // the data was not changed.
  QString text = QStringLiteral("Не удалось восстановить резервную копию\r\n") + ABackupFolder +
                 QStringLiteral("\r\nДанные остались прежними.");
  // An empty reason adds nothing. Otherwise a blank line separates the reason from the note above
  // it.
  if (!AReason.isEmpty())
    text += QStringLiteral("\r\n\r\n") + AReason;
  return text;
}

} // namespace sxRestoreRefusal
