<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>AppDelegateMac</name>
    <message>
        <source>Loading data...</source>
        <translation>Chargement des données…</translation>
    </message>
    <message>
        <source>Migrating data...</source>
        <translation>Migration des données…</translation>
    </message>
</context>
<context>
    <name>AppVersion</name>
    <message>
        <source>Version %1 Beta</source>
        <translation>Version %1 bêta</translation>
    </message>
</context>
<context>
    <name>BMViewMac</name>
    <message>
        <source>The 3D body map cannot be shown: this computer offers no OpenGL 3.2 drawing surface.</source>
        <translation>La cartographie corporelle 3D ne peut pas être affichée : cet ordinateur ne fournit pas de surface de dessin OpenGL 3.2.</translation>
    </message>
</context>
<context>
    <name>BodyPartImageCompareController</name>
    <message>
        <source>New mole</source>
        <translation>Nouveau grain de beauté</translation>
    </message>
    <message>
        <source>Gone</source>
        <translation>Disparu</translation>
    </message>
    <message>
        <source>Matched</source>
        <translation>Apparié</translation>
    </message>
    <message>
        <source>change %1</source>
        <translation>évolution %1</translation>
    </message>
    <message>
        <source>area %1</source>
        <translation>surface %1</translation>
    </message>
    <message>
        <source>size %1, colour %2</source>
        <translation>taille %1, couleur %2</translation>
    </message>
</context>
<context>
    <name>Clinical</name>
    <message>
        <source>Punch</source>
        <translation>Punch</translation>
    </message>
    <message>
        <source>Shave</source>
        <translation>Rasage (shave)</translation>
    </message>
    <message>
        <source>Incisional</source>
        <translation>Incisionnelle</translation>
    </message>
    <message>
        <source>Exisional</source>
        <translation>Excisionnelle</translation>
    </message>
    <message>
        <source>Curattage</source>
        <translation>Curetage</translation>
    </message>
    <message>
        <source>Needle aspiration</source>
        <translation>Aspiration à l&apos;aiguille</translation>
    </message>
    <message>
        <source>Saucerization</source>
        <translation>Saucérisation</translation>
    </message>
    <message>
        <source>Caucasian</source>
        <translation>Caucasien</translation>
    </message>
    <message>
        <source>Mixed</source>
        <translation>Métissé</translation>
    </message>
    <message>
        <source>South Asian</source>
        <translation>Sud-asiatique</translation>
    </message>
    <message>
        <source>East Asian</source>
        <translation>Est-asiatique</translation>
    </message>
    <message>
        <source>Middle Eastern</source>
        <translation>Moyen-oriental</translation>
    </message>
    <message>
        <source>Native American</source>
        <translation>Amérindien</translation>
    </message>
    <message>
        <source>African</source>
        <translation>Africain</translation>
    </message>
    <message>
        <source>Latino, Hispanic</source>
        <translation>Latino, hispanique</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Autre</translation>
    </message>
    <message>
        <source>1 Month</source>
        <translation>1 mois</translation>
    </message>
    <message>
        <source>3 Months</source>
        <translation>3 mois</translation>
    </message>
    <message>
        <source>6 Months</source>
        <translation>6 mois</translation>
    </message>
    <message>
        <source>1 Year</source>
        <translation>1 an</translation>
    </message>
    <message>
        <source>Please select a mole with images.</source>
        <translation>Veuillez sélectionner un grain de beauté avec des images.</translation>
    </message>
    <message>
        <source>The note field cannot be blank.</source>
        <translation>Le champ de note ne peut pas être vide.</translation>
    </message>
    <message>
        <source>Please select a diagnosis type</source>
        <translation>Veuillez sélectionner un type de diagnostic</translation>
    </message>
    <message>
        <source>Please enter at least a primary diagnosis</source>
        <translation>Veuillez saisir au moins un diagnostic principal</translation>
    </message>
    <message>
        <source>Please select a doctor to refer to.</source>
        <translation>Veuillez sélectionner le médecin à qui adresser le patient.</translation>
    </message>
    <message>
        <source>Please select a biopsy type</source>
        <translation>Veuillez sélectionner un type de biopsie</translation>
    </message>
    <message>
        <source>I</source>
        <translation>I</translation>
    </message>
    <message>
        <source>Pale white skin, Celtic-type, very light Caucasian, Scandinavian</source>
        <translation>Peau blanche très claire, type celtique, caucasien très clair, scandinave</translation>
    </message>
    <message>
        <source>II</source>
        <translation>II</translation>
    </message>
    <message>
        <source>White skin, Caucasian, light-skinned European</source>
        <translation>Peau blanche, caucasien, européen à peau claire</translation>
    </message>
    <message>
        <source>III</source>
        <translation>III</translation>
    </message>
    <message>
        <source>Medium-light skin, light Hispanic, dark-skinned European</source>
        <translation>Peau moyennement claire, hispanique clair, européen à peau mate</translation>
    </message>
    <message>
        <source>IV</source>
        <translation>IV</translation>
    </message>
    <message>
        <source>Medium-dark skin, Hispanic, East Asian, South Mediterranean</source>
        <translation>Peau moyennement foncée, hispanique, est-asiatique, méditerranéen du Sud</translation>
    </message>
    <message>
        <source>V</source>
        <translation>V</translation>
    </message>
    <message>
        <source>Brown skin, Native American, Light African-American</source>
        <translation>Peau brune, amérindien, afro-américain clair</translation>
    </message>
    <message>
        <source>VI</source>
        <translation>VI</translation>
    </message>
    <message>
        <source>Dark brown or black skin, African, Afro-American</source>
        <translation>Peau brun foncé ou noire, africain, afro-américain</translation>
    </message>
    <message>
        <source>Tele-Consult (eTriage)</source>
        <translation>Téléconsultation (e-triage)</translation>
    </message>
    <message>
        <source>Clinical Diagnosis (In-Office)</source>
        <translation>Diagnostic clinique (au cabinet)</translation>
    </message>
    <message>
        <source>Pathology</source>
        <translation>Anatomopathologie</translation>
    </message>
</context>
<context>
    <name>InitialDownload</name>
    <message>
        <source>Downloading Patients...</source>
        <translation>Téléchargement des patients…</translation>
    </message>
    <message>
        <source>Downloading Patient Data...</source>
        <translation>Téléchargement des données des patients…</translation>
    </message>
    <message>
        <source>Downloading Patient Images...</source>
        <translation>Téléchargement des images des patients…</translation>
    </message>
    <message>
        <source>Downloading Patient Body Part Images...</source>
        <translation>Téléchargement des photos des régions corporelles…</translation>
    </message>
</context>
<context>
    <name>Link</name>
    <message>
        <source>Please update your iPhone version of the app</source>
        <translation>Veuillez mettre à jour l&apos;application sur votre iPhone</translation>
    </message>
</context>
<context>
    <name>LinkStatusModel</name>
    <message>
        <source>Device Connected</source>
        <translation>Appareil connecté</translation>
    </message>
    <message>
        <source>No Device Connected</source>
        <translation>Aucun appareil connecté</translation>
    </message>
</context>
<context>
    <name>LoginVC</name>
    <message>
        <source>Couldn&apos;t log in to Orbanex via server or offline. Error: %1</source>
        <translation>Connexion à Orbanex impossible, ni par le serveur ni hors ligne. Erreur : %1</translation>
    </message>
    <message>
        <source>The system key store (your login keyring) is locked or not running, so the login cannot be kept. Unlock it (sign in to the desktop again, or open &quot;Passwords and Keys&quot; and unlock the &quot;Login&quot; keyring), then log in again.</source>
        <translation>Le trousseau de clés du système (votre trousseau de session) est verrouillé ou inactif : la connexion ne peut pas être conservée. Déverrouillez-le (reconnectez-vous à la session, ou ouvrez « Mots de passe et clés » et déverrouillez le trousseau « Connexion »), puis connectez-vous à nouveau.</translation>
    </message>
    <message>
        <source>The platform login is not available.</source>
        <translation>La connexion à la plateforme n&apos;est pas disponible.</translation>
    </message>
</context>
<context>
    <name>MacSetupCoreDataVC</name>
    <message>
        <source>Loading data...</source>
        <translation>Chargement des données…</translation>
    </message>
    <message>
        <source>Migrating data...</source>
        <translation>Migration des données…</translation>
    </message>
</context>
<context>
    <name>MissingPatientMessage</name>
    <message>
        <source>The patient you are trying to view is missing.</source>
        <translation>Le patient que vous essayez d&apos;afficher est introuvable.</translation>
    </message>
    <message>
        <source>The patient you are trying to view is missing. Trying to get patient from server...</source>
        <translation>Le patient que vous essayez d&apos;afficher est introuvable. Récupération du patient depuis le serveur…</translation>
    </message>
    <message>
        <source>The patient could not be downloaded. Please try again.</source>
        <translation>Le patient n&apos;a pas pu être téléchargé. Veuillez réessayer.</translation>
    </message>
    <message>
        <source>The patient (%1) was downloaded and added successfully.</source>
        <translation>Le patient (%1) a été téléchargé et ajouté.</translation>
    </message>
    <message>
        <source>The patient was downloaded and added successfully.</source>
        <translation>Le patient a été téléchargé et ajouté.</translation>
    </message>
</context>
<context>
    <name>MoleListController</name>
    <message>
        <source>Head</source>
        <translation>Tête</translation>
    </message>
    <message>
        <source>Chest</source>
        <translation>Poitrine</translation>
    </message>
    <message>
        <source>Arm</source>
        <translation>Bras</translation>
    </message>
    <message>
        <source>Stomach</source>
        <translation>Abdomen</translation>
    </message>
    <message>
        <source>Hand</source>
        <translation>Main</translation>
    </message>
    <message>
        <source>Thigh</source>
        <translation>Cuisse</translation>
    </message>
    <message>
        <source>Foot</source>
        <translation>Pied</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Tout</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this mole? This will also delete all the images associated with the mole.</source>
        <translation>Voulez-vous vraiment supprimer ce grain de beauté ? Toutes les images qui lui sont associées seront également supprimées.</translation>
    </message>
    <message>
        <source>Add Mole</source>
        <translation>Ajouter un grain</translation>
    </message>
    <message>
        <source>Relocate</source>
        <translation>Déplacer</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Retour</translation>
    </message>
    <message>
        <source>Confirm Mole</source>
        <translation>Confirmer le grain</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Terminé</translation>
    </message>
    <message>
        <source>Mole</source>
        <translation>Grain</translation>
    </message>
    <message>
        <source>%1 - %2, %3</source>
        <translation>%1 - %2, %3</translation>
    </message>
</context>
<context>
    <name>MoleboxController</name>
    <message>
        <source>Yes</source>
        <translation>Oui</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Non</translation>
    </message>
    <message>
        <source>Ethnicity</source>
        <translation>Origine ethnique</translation>
    </message>
    <message>
        <source>Health ID</source>
        <translation>N° de santé</translation>
    </message>
    <message>
        <source>Skin Type</source>
        <translation>Phototype</translation>
    </message>
    <message>
        <source>Hx</source>
        <translation>Antécédents</translation>
    </message>
    <message>
        <source>Family Hx</source>
        <translation>Antécédents familiaux</translation>
    </message>
    <message>
        <source>%1 Degrees Rotated</source>
        <translation>Rotation de %1 degrés</translation>
    </message>
</context>
<context>
    <name>PairingStatus</name>
    <message>
        <source>Connected</source>
        <translation>Connecté</translation>
    </message>
    <message>
        <source>Published, waiting for connection</source>
        <translation>Publié, en attente de connexion</translation>
    </message>
    <message>
        <source>Not Published</source>
        <translation>Non publié</translation>
    </message>
    <message>
        <source>Connected to
%1

Users Match:
%2</source>
        <translation>Connecté à
%1

Utilisateurs identiques :
%2</translation>
    </message>
    <message>
        <source>Connected to
%1

Users Do Not Match:
%2</source>
        <translation>Connecté à
%1

Utilisateurs différents :
%2</translation>
    </message>
    <message>
        <source>The phone &quot;%1&quot; at %2 asks to sync with this computer.

Allow it only if it is your practice&apos;s phone. Allowed phones can be removed in Settings.</source>
        <translation>Le téléphone « %1 » (%2) demande à se synchroniser avec cet ordinateur.

N&apos;acceptez que s&apos;il s&apos;agit du téléphone de votre cabinet. Les téléphones autorisés peuvent être retirés dans les Réglages.</translation>
    </message>
</context>
<context>
    <name>PatientListController</name>
    <message>
        <source>No patient matches “%1”.</source>
        <translation>Aucun patient ne correspond à « %1 ».</translation>
    </message>
    <message>
        <source>Downloading your patients…</source>
        <translation>Téléchargement de vos patients…</translation>
    </message>
    <message>
        <source>No referral patients yet. Patients other doctors refer to you will appear here.</source>
        <translation>Aucun patient adressé pour l&apos;instant. Les patients que d&apos;autres médecins vous adressent apparaîtront ici.</translation>
    </message>
    <message>
        <source>No patients yet. Choose “Add Patient” to add one, or “Refresh” to ask the platform again.</source>
        <translation>Aucun patient pour l&apos;instant. Choisissez « Ajouter un patient » pour en ajouter un, ou « Actualiser » pour interroger de nouveau la plateforme.</translation>
    </message>
</context>
<context>
    <name>PatientListVC</name>
    <message>
        <source>Invalid date</source>
        <translation>Date non valide</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Health ID</source>
        <translation>N° de santé</translation>
    </message>
    <message>
        <source>Gender &amp; Age</source>
        <translation>Sexe et âge</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Statut</translation>
    </message>
    <message>
        <source>Last Modified</source>
        <translation>Modifié le</translation>
    </message>
    <message>
        <source>Last Visited</source>
        <translation>Dernière visite</translation>
    </message>
    <message>
        <source>Full Body</source>
        <translation>Corps entier</translation>
    </message>
    <message>
        <source>Download Images</source>
        <translation>Télécharger les images</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Modifier</translation>
    </message>
</context>
<context>
    <name>PatientProfileForm</name>
    <message>
        <source>Edit Profile</source>
        <translation>Modifier le profil</translation>
    </message>
    <message>
        <source>Update Patient</source>
        <translation>Mettre à jour le patient</translation>
    </message>
    <message>
        <source>Patient Email</source>
        <translation>E-mail du patient</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Profil</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>Add New Patient</source>
        <translation>Nouveau patient</translation>
    </message>
    <message>
        <source>Add Patient</source>
        <translation>Ajouter un patient</translation>
    </message>
    <message>
        <source>Create a Patient Account</source>
        <translation>Créer un compte patient</translation>
    </message>
    <message>
        <source>Create a Patient Account with Health ID</source>
        <translation>Créer un compte patient avec le n° de santé</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>%1 made the following comment: %2</source>
        <translation>%1 a fait le commentaire suivant : %2</translation>
    </message>
    <message>
        <source>Recommendation: %1</source>
        <translation>Recommandation : %1</translation>
    </message>
    <message>
        <source>%1 made the following clinical diagnosis: %2</source>
        <translation>%1 a posé le diagnostic clinique suivant : %2</translation>
    </message>
    <message>
        <source>Action: %1</source>
        <translation>Conduite à tenir : %1</translation>
    </message>
    <message>
        <source>N/A</source>
        <translation>N/D</translation>
    </message>
    <message>
        <source>%1 added the following pathology diagnosis: %2</source>
        <translation>%1 a ajouté le diagnostic anatomopathologique suivant : %2</translation>
    </message>
    <message>
        <source>Recommendation: N/A</source>
        <translation>Recommandation : N/D</translation>
    </message>
    <message>
        <source>Notes: %1</source>
        <translation>Notes : %1</translation>
    </message>
    <message>
        <source>%1 referred the case to %2</source>
        <translation>%1 a adressé le cas à %2</translation>
    </message>
    <message>
        <source>%1 responded to %2. Diagnosis: %3</source>
        <translation>%1 a répondu à %2. Diagnostic : %3</translation>
    </message>
    <message>
        <source>Diagnosis Notes</source>
        <translation>Notes de diagnostic</translation>
    </message>
    <message>
        <source>Your current notes will be discarded. Do you want to continue?</source>
        <translation>Vos notes actuelles seront perdues. Voulez-vous continuer ?</translation>
    </message>
    <message>
        <source>Select a Doctor</source>
        <translation>Choisir un médecin</translation>
    </message>
    <message>
        <source>Interval</source>
        <translation>Délai</translation>
    </message>
    <message>
        <source>Select a Type</source>
        <translation>Choisir un type</translation>
    </message>
    <message>
        <source>Male</source>
        <translation>Homme</translation>
    </message>
    <message>
        <source>Female</source>
        <translation>Femme</translation>
    </message>
    <message>
        <source>1 year</source>
        <translation>1 an</translation>
    </message>
    <message>
        <source>%1 years</source>
        <translation>%1 ans</translation>
    </message>
    <message>
        <source>Health ID %1</source>
        <translation>N° de santé %1</translation>
    </message>
    <message>
        <source>No profile details</source>
        <translation>Aucun détail de profil</translation>
    </message>
    <message>
        <source>New photographs of %1: choose or drop JPEG or PNG files, then Submit.</source>
        <translation>Nouvelles photographies de %1 : choisissez ou déposez des fichiers JPEG ou PNG, puis Envoyer.</translation>
    </message>
    <message>
        <source>Click the body part the new photographs show.</source>
        <translation>Cliquez sur la partie du corps que montrent les nouvelles photographies.</translation>
    </message>
    <message>
        <source>There are no photographs of %1 yet.</source>
        <translation>Il n&apos;y a pas encore de photographies de %1.</translation>
    </message>
    <message>
        <source>Fetching this patient&apos;s photographs from the platform...</source>
        <translation>Récupération des photographies de ce patient sur la plateforme...</translation>
    </message>
    <message>
        <source>No body-part photographs yet. Use &quot;Add Image&quot; to add the first.</source>
        <translation>Aucune photographie corporelle pour l&apos;instant. Utilisez « Ajouter une image » pour ajouter la première.</translation>
    </message>
    <message>
        <source>Click a body part with a count to compare its photographs.</source>
        <translation>Cliquez sur une partie du corps avec un compteur pour comparer ses photographies.</translation>
    </message>
</context>
<context>
    <name>StoreMessages</name>
    <message>
        <source>The system key store (your login keyring) is locked or not running, so pictures and health numbers cannot be encrypted and were not saved. Your changes are kept on screen. Unlock the keyring (sign in to the desktop again, or open &quot;Passwords and Keys&quot; and unlock the &quot;Login&quot; keyring), then save again.</source>
        <translation>Le trousseau de clés du système (votre trousseau de session) est verrouillé ou inactif : les images et les numéros de santé ne peuvent pas être chiffrés et n&apos;ont pas été enregistrés. Vos modifications restent à l&apos;écran. Déverrouillez le trousseau (reconnectez-vous à la session, ou ouvrez « Mots de passe et clés » et déverrouillez le trousseau « Connexion »), puis enregistrez à nouveau.</translation>
    </message>
    <message>
        <source>The system key store is locked: unlock your login keyring (&quot;Passwords and Keys&quot;) to sign in and to save pictures.</source>
        <translation>Le trousseau de clés du système est verrouillé : déverrouillez votre trousseau de session (« Mots de passe et clés ») pour vous connecter et enregistrer des images.</translation>
    </message>
    <message>
        <source>A picture or value could not be prepared for saving; nothing was saved. Your changes are kept on screen.</source>
        <translation>Une image ou une valeur n&apos;a pas pu être préparée pour l&apos;enregistrement ; rien n&apos;a été enregistré. Vos modifications restent à l&apos;écran.</translation>
    </message>
    <message>
        <source>The disk is full: nothing was saved. Free some space, then save again; your changes are kept on screen.</source>
        <translation>Le disque est plein : rien n&apos;a été enregistré. Libérez de l&apos;espace, puis enregistrez à nouveau ; vos modifications restent à l&apos;écran.</translation>
    </message>
    <message>
        <source>The store is in use by another program: nothing was saved. Try again in a moment; your changes are kept on screen.</source>
        <translation>La base de données est utilisée par un autre programme : rien n&apos;a été enregistré. Réessayez dans un instant ; vos modifications restent à l&apos;écran.</translation>
    </message>
    <message>
        <source>The store could not save the changes. Your changes are kept on screen.</source>
        <translation>La base de données n&apos;a pas pu enregistrer les modifications. Vos modifications restent à l&apos;écran.</translation>
    </message>
    <message>
        <source>The store is in use by another Cutivo window (%1). Close the other one, then start Cutivo again.</source>
        <translation>La base de données est utilisée par une autre fenêtre de Cutivo (%1). Fermez-la, puis relancez Cutivo.</translation>
    </message>
    <message>
        <source>The store is busy: another program keeps it locked. Nothing was changed. Close the other program, then start Cutivo again.</source>
        <translation>La base de données est occupée : un autre programme la verrouille. Rien n&apos;a été modifié. Fermez l&apos;autre programme, puis relancez Cutivo.</translation>
    </message>
    <message>
        <source>The disk is full, so the store cannot be opened. Nothing was changed. Free some space, then start Cutivo again.</source>
        <translation>Le disque est plein : la base de données ne peut pas être ouverte. Rien n&apos;a été modifié. Libérez de l&apos;espace, puis relancez Cutivo.</translation>
    </message>
    <message>
        <source>The store cannot be opened. It was left as it is.</source>
        <translation>La base de données ne peut pas être ouverte. Elle a été laissée telle quelle.</translation>
    </message>
    <message>
        <source>The system key store no longer holds the key of this store (it may have been reset, or this is a new computer). Without it, the pictures and health numbers already stored cannot be read. Nothing was changed. Import the key from a file exported earlier, or set the store aside and start afresh (nothing is deleted).</source>
        <translation>Le trousseau de clés du système ne contient plus la clé de cette base de données (il a peut-être été réinitialisé, ou il s&apos;agit d&apos;un nouvel ordinateur). Sans elle, les images et les numéros de santé déjà enregistrés ne peuvent pas être lus. Rien n&apos;a été modifié. Importez la clé depuis un fichier exporté auparavant, ou mettez la base de côté et repartez de zéro (rien n&apos;est supprimé).</translation>
    </message>
    <message>
        <source>The system key store holds a different key from the one this store was written with, so the pictures and health numbers already stored cannot be read. Nothing was changed. Import the key from a file exported earlier, or set the store aside and start afresh (nothing is deleted).</source>
        <translation>Le trousseau de clés du système contient une autre clé que celle avec laquelle cette base de données a été écrite : les images et les numéros de santé déjà enregistrés ne peuvent pas être lus. Rien n&apos;a été modifié. Importez la clé depuis un fichier exporté auparavant, ou mettez la base de côté et repartez de zéro (rien n&apos;est supprimé).</translation>
    </message>
    <message>
        <source>Anyone holding this key file and a copy of the store can read every picture and health number in it. Keep the file offline (for example on a USB stick in a locked drawer), never beside the store or in e-mail.</source>
        <translation>Quiconque détient ce fichier de clé et une copie de la base de données peut lire toutes les images et tous les numéros de santé qu&apos;elle contient. Conservez le fichier hors ligne (par exemple sur une clé USB dans un tiroir fermé à clé), jamais à côté de la base ni dans un e-mail.</translation>
    </message>
</context>
<context>
    <name>TextStyles</name>
    <message>
        <source>Back</source>
        <translation>Retour</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
</context>
<context>
    <name>UiLanguage</name>
    <message>
        <source>System language</source>
        <translation>Langue du système</translation>
    </message>
</context>
<context>
    <name>cutivo::AddPatientVC</name>
    <message>
        <source>Phone Number</source>
        <translation>Téléphone</translation>
    </message>
    <message>
        <source>Date of Birth</source>
        <translation>Date de naissance</translation>
    </message>
    <message>
        <source>Male</source>
        <translation>Homme</translation>
    </message>
    <message>
        <source>Female</source>
        <translation>Femme</translation>
    </message>
    <message>
        <source>Gender</source>
        <translation>Sexe</translation>
    </message>
    <message>
        <source>Other type of ethnicity</source>
        <translation>Autre origine ethnique</translation>
    </message>
    <message>
        <source>Ethnicity</source>
        <translation>Origine ethnique</translation>
    </message>
    <message>
        <source>Skin Type</source>
        <translation>Phototype</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Oui</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Non</translation>
    </message>
    <message>
        <source>Melanoma Patient Hx</source>
        <translation>ATCD personnels de mélanome</translation>
    </message>
    <message>
        <source>Melanoma Family Hx</source>
        <translation>ATCD familiaux de mélanome</translation>
    </message>
    <message>
        <source>Non-Melanoma Patient Hx</source>
        <translation>ATCD de cancer cutané non mélanome</translation>
    </message>
    <message>
        <source>Invite patient to share and access images?</source>
        <translation>Inviter le patient à partager et consulter les images ?</translation>
    </message>
    <message>
        <source>Delete Patient</source>
        <translation>Supprimer le patient</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>First Name</source>
        <translation>Prénom</translation>
    </message>
    <message>
        <source>Last Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Health ID</source>
        <translation>N° de santé</translation>
    </message>
</context>
<context>
    <name>cutivo::AllowedPhonesVC</name>
    <message>
        <source>Remove Phone</source>
        <translation>Retirer le téléphone</translation>
    </message>
    <message>
        <source>Allowed Phones</source>
        <translation>Téléphones autorisés</translation>
    </message>
</context>
<context>
    <name>cutivo::BodyPartImageCompareVC</name>
    <message>
        <source>There are no photographs of this body site yet.</source>
        <translation>Il n&apos;y a pas encore de photographies de cette zone du corps.</translation>
    </message>
    <message>
        <source>%1 — %2</source>
        <translation>%1 — %2</translation>
    </message>
    <message>
        <source>Mole Match</source>
        <translation>Appariement</translation>
    </message>
    <message>
        <source>Show Lesions</source>
        <translation>Afficher les lésions</translation>
    </message>
    <message>
        <source>All pairs</source>
        <translation>Toutes les paires</translation>
    </message>
    <message>
        <source>New moles</source>
        <translation>Nouveaux grains</translation>
    </message>
    <message>
        <source>Gone moles</source>
        <translation>Grains disparus</translation>
    </message>
    <message>
        <source>Grown moles</source>
        <translation>Grains agrandis</translation>
    </message>
    <message>
        <source>grown by ≥ </source>
        <translation>agrandis de ≥ </translation>
    </message>
    <message>
        <source>Pairs shown: %1 of %2</source>
        <translation>Paires affichées : %1 sur %2</translation>
    </message>
    <message>
        <source>Matching the moles of both photographs…</source>
        <translation>Appariement des grains des deux photographies…</translation>
    </message>
    <message>
        <source>No moles were found to match on these photographs.</source>
        <translation>Aucun grain de beauté à apparier n&apos;a été trouvé sur ces photographies.</translation>
    </message>
    <message>
        <source>%1 pairs matched; %2 new and %3 gone moles (orange: new, magenta: gone; a dashed ring marks where the mole would be).</source>
        <translation>%1 paires appariées ; %2 nouveaux et %3 disparus (orange : nouveau, magenta : disparu ; un cercle en pointillé marque l&apos;emplacement attendu).</translation>
    </message>
    <message>
        <source>Drag the earlier photograph into the left viewer and the later one into the right viewer, then press Mole Match.</source>
        <translation>Faites glisser la photographie la plus ancienne dans la visionneuse de gauche et la plus récente dans celle de droite, puis appuyez sur Appariement.</translation>
    </message>
    <message>
        <source>Press Mole Match to pair the moles of both photographs.</source>
        <translation>Appuyez sur Appariement pour apparier les grains des deux photographies.</translation>
    </message>
    <message>
        <source>Pair %1 · %2</source>
        <translation>Paire %1 · %2</translation>
    </message>
</context>
<context>
    <name>cutivo::BodyPartSelectionVC</name>
    <message>
        <source>Add Body-Part Photographs</source>
        <translation>Ajouter des photographies corporelles</translation>
    </message>
    <message>
        <source>Add Image</source>
        <translation>Ajouter une image</translation>
    </message>
    <message>
        <source>Molebox</source>
        <translation>Molebox</translation>
    </message>
    <message>
        <source>Front</source>
        <translation>Face</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Retour</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>Gauche</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Droite</translation>
    </message>
    <message>
        <source>The new photographs could not be saved.</source>
        <translation>Les nouvelles photographies n&apos;ont pas pu être enregistrées.</translation>
    </message>
</context>
<context>
    <name>cutivo::ConnectiPhoneVC</name>
    <message>
        <source>Ensure your phone and this computer are on the same WiFi network.

Sync the iPhone app with the desktop app. Start by going to the settings from the side menu.</source>
        <translation>Vérifiez que votre téléphone et cet ordinateur sont sur le même réseau Wi-Fi.

Synchronisez l&apos;application iPhone avec l&apos;application de bureau. Commencez par ouvrir les réglages depuis le menu latéral.</translation>
    </message>
    <message>
        <source>Scroll to the bottom and select &quot;Mac App Sync&quot; to enter the desktop app code and sync.</source>
        <translation>Faites défiler jusqu&apos;en bas et choisissez « Mac App Sync » pour saisir le code de l&apos;application de bureau et synchroniser.</translation>
    </message>
    <message>
        <source>Desktop App Code</source>
        <translation>Code de l&apos;application de bureau</translation>
    </message>
    <message>
        <source>Refresh Code</source>
        <translation>Nouveau code</translation>
    </message>
</context>
<context>
    <name>cutivo::DesktopWindow</name>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>The download is not available in this build.</source>
        <translation>Le téléchargement n&apos;est pas disponible dans cette version.</translation>
    </message>
    <message>
        <source>Could not save changes while quitting. Quit anyway?</source>
        <translation>Les modifications n&apos;ont pas pu être enregistrées à la fermeture. Quitter quand même ?</translation>
    </message>
    <message>
        <source>Quitting now will lose any changes you have made since the last successful save</source>
        <translation>Si vous quittez maintenant, les modifications faites depuis le dernier enregistrement réussi seront perdues</translation>
    </message>
    <message>
        <source>Quit anyway</source>
        <translation>Quitter quand même</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Import the store key</source>
        <translation>Importer la clé de la base de données</translation>
    </message>
    <message>
        <source>Key files (*.key);;All files (*)</source>
        <translation>Fichiers de clé (*.key);;Tous les fichiers (*)</translation>
    </message>
    <message>
        <source>Key not imported</source>
        <translation>Clé non importée</translation>
    </message>
    <message>
        <source>The key was not imported: %1.</source>
        <translation>La clé n&apos;a pas été importée : %1.</translation>
    </message>
    <message>
        <source>Start afresh</source>
        <translation>Repartir de zéro</translation>
    </message>
    <message>
        <source>The store is moved aside in its folder (nothing is deleted) and Cutivo starts with an empty store; your records are downloaded again from the platform after login. Pictures and health numbers that never reached the platform stay unreadable until the old key is imported into the set-aside store. Continue?</source>
        <translation>La base de données est mise de côté dans son dossier (rien n&apos;est supprimé) et Cutivo démarre avec une base vide ; vos dossiers sont à nouveau téléchargés depuis la plateforme après la connexion. Les images et les numéros de santé qui n&apos;ont jamais atteint la plateforme restent illisibles tant que l&apos;ancienne clé n&apos;est pas importée dans la base mise de côté. Continuer ?</translation>
    </message>
    <message>
        <source>Not started afresh</source>
        <translation>Pas de nouveau départ</translation>
    </message>
    <message>
        <source>Not saved</source>
        <translation>Non enregistré</translation>
    </message>
</context>
<context>
    <name>cutivo::DiagnosisListVC</name>
    <message>
        <source>Report</source>
        <translation>Compte rendu</translation>
    </message>
</context>
<context>
    <name>cutivo::DownloadVC</name>
    <message>
        <source>Downloading your data</source>
        <translation>Téléchargement de vos données</translation>
    </message>
    <message>
        <source>Downloading Patients...</source>
        <translation>Téléchargement des patients…</translation>
    </message>
    <message>
        <source>Stop Download and Continue</source>
        <translation>Arrêter le téléchargement et continuer</translation>
    </message>
    <message>
        <source>Try Again</source>
        <translation>Réessayer</translation>
    </message>
</context>
<context>
    <name>cutivo::FBIUploadImageItem</name>
    <message>
        <source>Remove</source>
        <translation>Retirer</translation>
    </message>
</context>
<context>
    <name>cutivo::ImageCompareOverlay</name>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>cutivo::ImageViewerVC</name>
    <message>
        <source>Zoom Out</source>
        <translation>Zoom arrière</translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>Zoom avant</translation>
    </message>
    <message>
        <source>Reset Zoom</source>
        <translation>Taille d&apos;origine</translation>
    </message>
</context>
<context>
    <name>cutivo::LicenseVC</name>
    <message>
        <source>Licenses</source>
        <translation>Licences</translation>
    </message>
</context>
<context>
    <name>cutivo::LiveStreamOverlay</name>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Waiting for the phone&apos;s camera…</source>
        <translation>En attente de la caméra du téléphone…</translation>
    </message>
</context>
<context>
    <name>cutivo::LoginVC</name>
    <message>
        <source>Email</source>
        <translation>E-mail</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Mot de passe</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Connexion</translation>
    </message>
    <message>
        <source>Login Error</source>
        <translation>Erreur de connexion</translation>
    </message>
</context>
<context>
    <name>cutivo::MacSetupCoreDataVC</name>
    <message>
        <source>Smart dermoscopy made simple.</source>
        <translation>La dermoscopie intelligente en toute simplicité.</translation>
    </message>
    <message>
        <source>Loading data...</source>
        <translation>Chargement des données…</translation>
    </message>
    <message>
        <source>This may take up to several minutes.</source>
        <translation>Cela peut prendre plusieurs minutes.</translation>
    </message>
</context>
<context>
    <name>cutivo::MainVC</name>
    <message>
        <source>Patients</source>
        <translation>Patients</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Profil</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Réglages</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Déconnexion</translation>
    </message>
    <message>
        <source>Allow this phone?</source>
        <translation>Autoriser ce téléphone ?</translation>
    </message>
    <message>
        <source>Allow</source>
        <translation>Autoriser</translation>
    </message>
    <message>
        <source>Don&apos;t Allow</source>
        <translation>Refuser</translation>
    </message>
</context>
<context>
    <name>cutivo::MakeDiagnosisVC</name>
    <message>
        <source>Yes</source>
        <translation>Oui</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Non</translation>
    </message>
    <message>
        <source>Add Attachment</source>
        <translation>Ajouter une pièce jointe</translation>
    </message>
    <message>
        <source>Images (*.jpg *.jpeg *.png)</source>
        <translation>Images (*.jpg *.jpeg *.png)</translation>
    </message>
    <message>
        <source>Clinical</source>
        <translation>Clinique</translation>
    </message>
    <message>
        <source>Pathology</source>
        <translation>Anatomopathologie</translation>
    </message>
    <message>
        <source>Submit</source>
        <translation>Envoyer</translation>
    </message>
    <message>
        <source>+ Add Secondary Diagnosis</source>
        <translation>+ Ajouter un diagnostic secondaire</translation>
    </message>
    <message>
        <source>+ Add Tertitary Diagnosis</source>
        <translation>+ Ajouter un diagnostic tertiaire</translation>
    </message>
    <message>
        <source>Primary diagnosis</source>
        <translation>Diagnostic principal</translation>
    </message>
    <message>
        <source>Visit Type</source>
        <translation>Type de consultation</translation>
    </message>
    <message>
        <source>Clinical Diagnosis (In-Office)</source>
        <translation>Diagnostic clinique (au cabinet)</translation>
    </message>
    <message>
        <source>Tele-Consult (eTriage)</source>
        <translation>Téléconsultation (e-triage)</translation>
    </message>
    <message>
        <source>Diagnosis</source>
        <translation>Diagnostic</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>Conduite à tenir</translation>
    </message>
    <message>
        <source>Select a Doctor</source>
        <translation>Choisir un médecin</translation>
    </message>
    <message>
        <source>Follow Up</source>
        <translation>Suivi</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notes</translation>
    </message>
    <message>
        <source>Biopsy / Excision Date</source>
        <translation>Date de biopsie / d&apos;exérèse</translation>
    </message>
    <message>
        <source>Result Date</source>
        <translation>Date du résultat</translation>
    </message>
    <message>
        <source>Attachments (jpg, png)</source>
        <translation>Pièces jointes (jpg, png)</translation>
    </message>
    <message>
        <source>Submission Questionnaire Answers</source>
        <translation>Réponses au questionnaire</translation>
    </message>
</context>
<context>
    <name>cutivo::MissingPatientBar</name>
    <message>
        <source>View Patient</source>
        <translation>Voir le patient</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>cutivo::MoleListVC</name>
    <message>
        <source>MoleBox</source>
        <translation>MoleBox</translation>
    </message>
    <message>
        <source>Pending Cases</source>
        <translation>Demandes en attente</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Retour</translation>
    </message>
    <message>
        <source>Add Mole</source>
        <translation>Ajouter un grain</translation>
    </message>
    <message>
        <source>Relocate</source>
        <translation>Déplacer</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Non</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Oui</translation>
    </message>
</context>
<context>
    <name>cutivo::MoleMatchFloatingView</name>
    <message>
        <source>Add Current Mole</source>
        <translation>Ajouter ce grain</translation>
    </message>
</context>
<context>
    <name>cutivo::MoleboxProfileBar</name>
    <message>
        <source>Full Body</source>
        <translation>Corps entier</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Modifier</translation>
    </message>
</context>
<context>
    <name>cutivo::MoleboxVC</name>
    <message>
        <source>Upload
Image</source>
        <translation>Envoyer
une image</translation>
    </message>
</context>
<context>
    <name>cutivo::PatientImageExportSheet</name>
    <message>
        <source>Select</source>
        <translation>Sélectionner</translation>
    </message>
    <message>
        <source>1 image file was written.</source>
        <translation>1 fichier image a été écrit.</translation>
    </message>
    <message>
        <source>%1 image files were written.</source>
        <translation>%1 fichiers image ont été écrits.</translation>
    </message>
    <message>
        <source>%1 could not be written.</source>
        <translation>%1 n&apos;a pas pu être écrit.</translation>
    </message>
    <message>
        <source>%1 had no picture to export.</source>
        <translation>%1 n&apos;avait aucune image à exporter.</translation>
    </message>
    <message>
        <source>Exporting...</source>
        <translation>Exportation…</translation>
    </message>
    <message>
        <source>Export Images</source>
        <translation>Exporter les images</translation>
    </message>
    <message>
        <source>%v of %m images</source>
        <translation>%v sur %m images</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
</context>
<context>
    <name>cutivo::PatientListVC</name>
    <message>
        <source>Clinical Patients</source>
        <translation>Patients du cabinet</translation>
    </message>
    <message>
        <source>Referral Patients</source>
        <translation>Patients adressés</translation>
    </message>
    <message>
        <source>Search patient</source>
        <translation>Rechercher un patient</translation>
    </message>
    <message>
        <source>Show Initials</source>
        <translation>Afficher les initiales</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Actualiser</translation>
    </message>
    <message>
        <source>Add Patient</source>
        <translation>Ajouter un patient</translation>
    </message>
</context>
<context>
    <name>cutivo::SettingsVC</name>
    <message>
        <source>Licenses</source>
        <translation>Licences</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Open Database Location</source>
        <translation>Ouvrir le dossier de la base de données</translation>
    </message>
    <message>
        <source>Allowed Phones</source>
        <translation>Téléphones autorisés</translation>
    </message>
    <message>
        <source>Export the Store Key...</source>
        <translation>Exporter la clé de la base de données…</translation>
    </message>
    <message>
        <source>Import a Store Key...</source>
        <translation>Importer une clé de base de données…</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Réglages</translation>
    </message>
    <message>
        <source>Key files (*.key);;All files (*)</source>
        <translation>Fichiers de clé (*.key);;Tous les fichiers (*)</translation>
    </message>
    <message>
        <source>Export the store key</source>
        <translation>Exporter la clé de la base de données</translation>
    </message>
    <message>
        <source>Import a store key</source>
        <translation>Importer une clé de base de données</translation>
    </message>
    <message>
        <source>Export the key?</source>
        <translation>Exporter la clé ?</translation>
    </message>
    <message>
        <source>Store key exported</source>
        <translation>Clé exportée</translation>
    </message>
    <message>
        <source>The key was written to %1, readable by you alone. %2</source>
        <translation>La clé a été écrite dans %1, lisible par vous seul. %2</translation>
    </message>
    <message>
        <source>Store key not exported</source>
        <translation>Clé non exportée</translation>
    </message>
    <message>
        <source>Store key imported</source>
        <translation>Clé importée</translation>
    </message>
    <message>
        <source>The key opens this store and is now kept by the system key store.</source>
        <translation>La clé ouvre cette base de données et est désormais conservée par le trousseau de clés du système.</translation>
    </message>
    <message>
        <source>Store key not imported</source>
        <translation>Clé non importée</translation>
    </message>
    <message>
        <source>Language: %1</source>
        <translation>Langue : %1</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Langue</translation>
    </message>
    <message>
        <source>Language of the window:</source>
        <translation>Langue de la fenêtre :</translation>
    </message>
    <message>
        <source>Cutivo uses the new language the next time it starts.</source>
        <translation>Cutivo utilisera la nouvelle langue au prochain démarrage.</translation>
    </message>
</context>
<context>
    <name>cutivo::StoreProblemVC</name>
    <message>
        <source>The store&apos;s key is missing</source>
        <translation>La clé de la base de données est introuvable</translation>
    </message>
    <message>
        <source>Cutivo cannot open its store</source>
        <translation>Cutivo ne peut pas ouvrir sa base de données</translation>
    </message>
    <message>
        <source>Import the key from a file...</source>
        <translation>Importer la clé depuis un fichier…</translation>
    </message>
    <message>
        <source>Set the store aside and start afresh</source>
        <translation>Mettre la base de côté et repartir de zéro</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>The key store holds a different key for this store</source>
        <translation>Le trousseau contient une autre clé pour ce dossier de données</translation>
    </message>
</context>
<context>
    <name>cutivo::UploadBodyPartImageVC</name>
    <message>
        <source>Choose File</source>
        <translation>Choisir un fichier</translation>
    </message>
    <message>
        <source>Submit</source>
        <translation>Envoyer</translation>
    </message>
</context>
<context>
    <name>cutivo::UploadImageVC</name>
    <message>
        <source>Choose Clinical Image</source>
        <translation>Choisir une image clinique</translation>
    </message>
    <message>
        <source>Choose Dermoscopic Image</source>
        <translation>Choisir une image dermoscopique</translation>
    </message>
    <message>
        <source>Take Image From Cutivo App</source>
        <translation>Prendre l&apos;image depuis l&apos;app Cutivo</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Terminé</translation>
    </message>
</context>
</TS>
