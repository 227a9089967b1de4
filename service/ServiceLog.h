#pragma once

#include <QLoggingCategory>

// Off below warnings unless enabled with QT_LOGGING_RULES="raponbot.service.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcService)
