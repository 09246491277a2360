#pragma once

#include <QtGlobal>

// Énumérations du client SMTP. Les numéros comptent : la fenêtre de transfert montre le type de
// requête à l'utilisateur, et les réglages gardent les valeurs d'origine.

enum TSmtpRequest : int {
    smtpConnect = 0,
    smtpHelo = 1,
    smtpMailFrom = 2,
    smtpVrfy = 3,
    smtpRcptTo = 4,
    smtpData = 5,
    smtpQuit = 6,
    smtpRset = 7,
    smtpOpen = 8,
    smtpMail = 9,
    smtpEhlo = 10,
    smtpAuth = 11,
    smtpStartTls = 12,
    smtpCalcMsgSize = 13,
    smtpMailFromSIZE = 14,
    smtpToFile = 15,
    smtpCustom = 16,
};

enum TSmtpAuthType : int {
    smtpAuthNone = 0,
    smtpAuthPlain = 1,
    smtpAuthLogin = 2,
    smtpAuthCramMD5 = 3,
    smtpAuthCramSha1 = 4,
    smtpAuthNtlm = 5,
    smtpAuthAutoSelect = 6,
};

enum TSmtpDefaultEncoding : int {
    smtpEnc7bit = 0,
    smtpEnc8bit = 1,
    smtpEncQuotedPrintable = 2,
    smtpEncBase64 = 3,
};

enum TSmtpContentType : int {
    smtpHtml = 0,
    smtpPlainText = 1,
};

enum TSmtpPriority : int {
    smtpPriorityNone = 0,
    smtpPriorityHighest = 1,
    smtpPriorityHigh = 2,
    smtpPriorityNormal = 3,
    smtpPriorityLow = 4,
    smtpPriorityLowest = 5,
};

enum TSocketFamily : int {
    sfAny = 0,
    sfAnyIPv4 = 1,
    sfAnyIPv6 = 2,
    sfIPv4 = 3,
    sfIPv6 = 4,
};
