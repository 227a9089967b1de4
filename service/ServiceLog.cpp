/*
 * Defines the service's logging category, which shows only warnings and above by default.
 */
#include "service/ServiceLog.h"

Q_LOGGING_CATEGORY(lcService, "raponbot.service", QtWarningMsg)
