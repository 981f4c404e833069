/*
 * Builds both notices from a Failure's path and reason.
 */
#include "app/failure_notice.h"

#include "front/failure_reason.h"
#include "front/shown_name.h"

QString FailureNotice::openFailed(const Failure &failure)
{
    // The two-argument arg fills both places in one pass, so a "%2" inside a file name stays as it
    // is.
    return QStringLiteral("无法读取图片文件：%1\n%2。").arg(ShownName::of(failure.path), FailureReason::text(failure));
}

QString FailureNotice::saveFailed(const Failure &failure)
{
    return QStringLiteral("图片未能生成：%1\n%2。").arg(ShownName::of(failure.path), FailureReason::text(failure));
}
