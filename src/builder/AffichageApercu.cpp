#include "builder/AffichageApercu.h"

#include <cstdint>

namespace {

// numerateur / denominateur arrondi au plus proche, un demi vers le pair (valeurs positives).
std::int64_t DivisionArrondieAuPair(std::int64_t numerateur, std::int64_t denominateur) {
    const std::int64_t quotient = numerateur / denominateur;
    const std::int64_t reste2 = 2 * (numerateur % denominateur);
    if (reste2 > denominateur || (reste2 == denominateur && quotient % 2 != 0))
        return quotient + 1;
    return quotient;
}

} // namespace

QRect RectangleAffichage(QSize apercu, QSize controle) {
    const std::int64_t la = apercu.width(), ha = apercu.height();
    const std::int64_t lc = controle.width(), hc = controle.height();
    if (la <= 0 || ha <= 0 || lc <= 0 || hc <= 0)
        return QRect();
    std::int64_t l = la, h = ha;
    if (la > lc || ha > hc) {
        // Comparaison des rapports en entiers : lc / la <= hc / ha, la largeur limite.
        if (lc * ha <= hc * la) {
            l = lc;
            h = DivisionArrondieAuPair(ha * lc, la);
        } else {
            h = hc;
            l = DivisionArrondieAuPair(la * hc, ha);
        }
    }
    return QRect(static_cast<int>((lc - l) / 2), static_cast<int>((hc - h) / 2), static_cast<int>(l),
                 static_cast<int>(h));
}
