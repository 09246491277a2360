#pragma once

#include "delivery/ftp/SessionFTP.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class Dialogues;

// Ajoute « / » au chemin rogné, sauf quand le chemin tel quel finit déjà par « / ».
QString AjouteSlashFinal(const QString &Chemin);
// Début du chemin jusqu'à son dernier « / » compris ; vide sans « / ».
QString ExtraitCheminFTP(const QString &Chemin);
// Taille d'un fichier local ; 0 quand il n'existe pas.
qint64 TailleFichierLocal(const QString &Fichier);
// Retire en tête et en fin les caractères de code 32 ou moins.
QString RogneFTP(const QString &Texte);

// Composant client FTP : une session à la fois, opérations bloquantes qui rendent vrai ou
// faux et ne lèvent jamais d'erreur pour une faute du serveur. Les événements sont des
// signaux appelés de façon synchrone (connexion directe, même fil). Sous ses opérations
// bloquantes, la session est asynchrone : le composant attend sa fin (voir Attendre) ; le
// transfert de l'outil, lui, mène la session sans attendre (EnvoiInscription).
//
// Ordre d'emploi : Serveur, Login, MotDePasse (et Port), brancher les signaux, Connexion,
// opérations, FermeConnexion quand Connected, puis destruction.
class TClientFTP : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString FTPDerniereErreur READ FTPDerniereErreur)
    Q_PROPERTY(bool FTPAfficherErreurs READ FTPAfficherErreurs WRITE setFTPAfficherErreurs)
    Q_PROPERTY(QString Serveur READ Serveur WRITE setServeur)
    Q_PROPERTY(QString Login READ Login WRITE setLogin)
    Q_PROPERTY(QString MotDePasse READ MotDePasse WRITE setMotDePasse)
    Q_PROPERTY(quint16 Port READ Port WRITE setPort)
    Q_PROPERTY(bool Connected READ Connected WRITE setConnected)

public:
    // Progression et mesure du temps par bloc de 4096 octets ; le fichier local est lu, et le
    // réseau écrit, par lectures plus grandes découpées en blocs.
    static constexpr qint64 TailleBloc = SessionFTP::TailleBloc;

    explicit TClientFTP(QObject *Owner = nullptr);
    ~TClientFTP() override;

    // Opérations, dans l'ordre de déclaration du composant.
    bool Connexion(Dialogues *Handle);
    void FermeConnexion();
    QString GetCurrentDirectory();
    bool ListerRepertoireEtFichiers(QStringList *Repertoires, QStringList *Fichiers);
    bool DownLoadFichier(const QString &FichierFTP, const QString &FichierLocal);
    bool DownLoadFichierSuivi(const QString &FichierFTP, const QString &FichierLocal);
    bool UpLoadFichier(const QString &FichierLocal, const QString &FichierFTP);
    bool UpLoadFichierSuivi(const QString &FichierFTP, const QString &FichierLocal);
    bool RemoveFichierFTP(const QString &FichierFTP);
    bool SupprimeRepertoireFTP(const QString &CheminFTP);
    bool RenameFichierFTP(const QString &AncienNom, const QString &NouveauNom);
    bool CreerRepertoireFTP(const QString &NouveauRepertoire);
    bool EntrerDansRepertoire(const QString &Repertoire);
    bool AllerDansRepertoire(const QString &Repertoire);
    bool FichierExiste(const QString &Fichier, quint32 &Taille);

    // Propriétés : lecture et écriture directes des champs, sans autre effet.
    QString FTPDerniereErreur() const { return FFTPDerniereErreur; }
    bool FTPAfficherErreurs() const { return FFTPAfficherErreurs; }
    void setFTPAfficherErreurs(bool Valeur) { FFTPAfficherErreurs = Valeur; }
    QString Serveur() const { return FServeur; }
    void setServeur(const QString &Valeur) { FServeur = Valeur; }
    QString Login() const { return FLogin; }
    void setLogin(const QString &Valeur) { FLogin = Valeur; }
    QString MotDePasse() const { return FMotDePasse; }
    void setMotDePasse(const QString &Valeur) { FMotDePasse = Valeur; }
    quint16 Port() const { return FPort; }
    void setPort(quint16 Valeur) { FPort = Valeur; }
    bool Connected() const { return FConnected; }
    void setConnected(bool Valeur) { FConnected = Valeur; }

    // Arithmétique des événements de progression (flottant étendu, tronqué vers zéro).
    static quint32 Pourcentage(qint64 Transferes, qint64 Taille);
    static quint32 Vitesse(qint64 Transferes, qint64 Millisecondes);

    // Texte français de la dernière faute de protocole ou de fichier, pour le diagnostic ;
    // FTPDerniereErreur garde son rôle propre.
    QString DetailDerniereFaute() const { return FDetailFaute; }

    // Délais d'attente du réseau.
    void setDelais(const DelaisFTP &Delais) { FDelais = Delais; }
    DelaisFTP Delais() const { return FDelais; }

signals:
    void OnFTPDownloadProgression(TClientFTP *Sender, quint32 Pourcentage, quint32 Vitesse);
    void OnFTPUploadProgression(TClientFTP *Sender, quint32 Pourcentage, quint32 Vitesse);
    void OnConnecte(TClientFTP *Sender);
    void OnDeconnecte(TClientFTP *Sender);

private:
    class OperationEnCours;

    bool Envoyer(const QString &FichierLocal, const QString &FichierFTP, bool Suivi);
    bool Recevoir(const QString &FichierFTP, const QString &FichierLocal, bool Suivi);
    bool TailleDistante(const QString &Fichier, qint64 &Taille);
    bool Resultat(bool Reussi);
    static bool Attendre(SessionFTP &Session, bool Demarree);
    bool NomDistantAcceptable(const QString &FichierFTP);
    void AfficherErreur(const QString &Texte);

    // Champs, dans l'ordre de déclaration du composant ; la session tient lieu de poignée de
    // connexion et la fenêtre propriétaire des boîtes est l'interface de dialogues.
    std::unique_ptr<SessionFTP> PConnexionFTP;
    Dialogues *HandleMain = nullptr;
    QString FFTPDerniereErreur;
    bool FFTPAfficherErreurs = false;
    QString FServeur;
    QString FLogin;
    QString FMotDePasse;
    quint16 FPort = 0;
    bool FTransfertEnCours = false;
    bool FConnected = false;

    DelaisFTP FDelais;
    QString FDetailFaute;
    // Opérations en cours sur la pile : les attentes font tourner la boucle d'événements, et un
    // appel imbriqué ne doit jamais détruire la session sous une opération.
    int FOperations = 0;
};
