<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>AppDelegateMac</name>
    <message>
        <source>Loading data...</source>
        <translation>Cargando datos…</translation>
    </message>
    <message>
        <source>Migrating data...</source>
        <translation>Migrando datos…</translation>
    </message>
</context>
<context>
    <name>AppVersion</name>
    <message>
        <source>Version %1 Beta</source>
        <translation>Versión %1 beta</translation>
    </message>
</context>
<context>
    <name>BMViewMac</name>
    <message>
        <source>The 3D body map cannot be shown: this computer offers no OpenGL 3.2 drawing surface.</source>
        <translation>El mapa corporal 3D no se puede mostrar: este ordenador no ofrece una superficie de dibujo OpenGL 3.2.</translation>
    </message>
</context>
<context>
    <name>BodyPartImageCompareController</name>
    <message>
        <source>New mole</source>
        <translation>Lunar nuevo</translation>
    </message>
    <message>
        <source>Gone</source>
        <translation>Desaparecido</translation>
    </message>
    <message>
        <source>Matched</source>
        <translation>Emparejado</translation>
    </message>
    <message>
        <source>change %1</source>
        <translation>cambio %1</translation>
    </message>
    <message>
        <source>area %1</source>
        <translation>área %1</translation>
    </message>
    <message>
        <source>size %1, colour %2</source>
        <translation>tamaño %1, color %2</translation>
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
        <translation>Afeitado (shave)</translation>
    </message>
    <message>
        <source>Incisional</source>
        <translation>Incisional</translation>
    </message>
    <message>
        <source>Exisional</source>
        <translation>Escisional</translation>
    </message>
    <message>
        <source>Curattage</source>
        <translation>Curetaje</translation>
    </message>
    <message>
        <source>Needle aspiration</source>
        <translation>Aspiración con aguja</translation>
    </message>
    <message>
        <source>Saucerization</source>
        <translation>Saucerización</translation>
    </message>
    <message>
        <source>Caucasian</source>
        <translation>Caucásico</translation>
    </message>
    <message>
        <source>Mixed</source>
        <translation>Mestizo</translation>
    </message>
    <message>
        <source>South Asian</source>
        <translation>Surasiático</translation>
    </message>
    <message>
        <source>East Asian</source>
        <translation>Asiático oriental</translation>
    </message>
    <message>
        <source>Middle Eastern</source>
        <translation>De Oriente Medio</translation>
    </message>
    <message>
        <source>Native American</source>
        <translation>Nativo americano</translation>
    </message>
    <message>
        <source>African</source>
        <translation>Africano</translation>
    </message>
    <message>
        <source>Latino, Hispanic</source>
        <translation>Latino, hispano</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Otro</translation>
    </message>
    <message>
        <source>1 Month</source>
        <translation>1 mes</translation>
    </message>
    <message>
        <source>3 Months</source>
        <translation>3 meses</translation>
    </message>
    <message>
        <source>6 Months</source>
        <translation>6 meses</translation>
    </message>
    <message>
        <source>1 Year</source>
        <translation>1 año</translation>
    </message>
    <message>
        <source>Please select a mole with images.</source>
        <translation>Seleccione un lunar con imágenes.</translation>
    </message>
    <message>
        <source>The note field cannot be blank.</source>
        <translation>El campo de notas no puede estar vacío.</translation>
    </message>
    <message>
        <source>Please select a diagnosis type</source>
        <translation>Seleccione un tipo de diagnóstico</translation>
    </message>
    <message>
        <source>Please enter at least a primary diagnosis</source>
        <translation>Introduzca al menos un diagnóstico principal</translation>
    </message>
    <message>
        <source>Please select a doctor to refer to.</source>
        <translation>Seleccione el médico al que derivar al paciente.</translation>
    </message>
    <message>
        <source>Please select a biopsy type</source>
        <translation>Seleccione un tipo de biopsia</translation>
    </message>
    <message>
        <source>I</source>
        <translation>I</translation>
    </message>
    <message>
        <source>Pale white skin, Celtic-type, very light Caucasian, Scandinavian</source>
        <translation>Piel blanca pálida, tipo celta, caucásico muy claro, escandinavo</translation>
    </message>
    <message>
        <source>II</source>
        <translation>II</translation>
    </message>
    <message>
        <source>White skin, Caucasian, light-skinned European</source>
        <translation>Piel blanca, caucásico, europeo de piel clara</translation>
    </message>
    <message>
        <source>III</source>
        <translation>III</translation>
    </message>
    <message>
        <source>Medium-light skin, light Hispanic, dark-skinned European</source>
        <translation>Piel medio clara, hispano claro, europeo de piel oscura</translation>
    </message>
    <message>
        <source>IV</source>
        <translation>IV</translation>
    </message>
    <message>
        <source>Medium-dark skin, Hispanic, East Asian, South Mediterranean</source>
        <translation>Piel medio oscura, hispano, asiático oriental, mediterráneo del sur</translation>
    </message>
    <message>
        <source>V</source>
        <translation>V</translation>
    </message>
    <message>
        <source>Brown skin, Native American, Light African-American</source>
        <translation>Piel morena, nativo americano, afroamericano claro</translation>
    </message>
    <message>
        <source>VI</source>
        <translation>VI</translation>
    </message>
    <message>
        <source>Dark brown or black skin, African, Afro-American</source>
        <translation>Piel marrón oscura o negra, africano, afroamericano</translation>
    </message>
    <message>
        <source>Tele-Consult (eTriage)</source>
        <translation>Teleconsulta (e-triaje)</translation>
    </message>
    <message>
        <source>Clinical Diagnosis (In-Office)</source>
        <translation>Diagnóstico clínico (en consulta)</translation>
    </message>
    <message>
        <source>Pathology</source>
        <translation>Anatomía patológica</translation>
    </message>
</context>
<context>
    <name>InitialDownload</name>
    <message>
        <source>Downloading Patients...</source>
        <translation>Descargando pacientes…</translation>
    </message>
    <message>
        <source>Downloading Patient Data...</source>
        <translation>Descargando datos de los pacientes…</translation>
    </message>
    <message>
        <source>Downloading Patient Images...</source>
        <translation>Descargando imágenes de los pacientes…</translation>
    </message>
    <message>
        <source>Downloading Patient Body Part Images...</source>
        <translation>Descargando fotos de las regiones corporales…</translation>
    </message>
</context>
<context>
    <name>Link</name>
    <message>
        <source>Please update your iPhone version of the app</source>
        <translation>Actualice la aplicación en su iPhone</translation>
    </message>
</context>
<context>
    <name>LinkStatusModel</name>
    <message>
        <source>Device Connected</source>
        <translation>Dispositivo conectado</translation>
    </message>
    <message>
        <source>No Device Connected</source>
        <translation>Ningún dispositivo conectado</translation>
    </message>
</context>
<context>
    <name>LoginVC</name>
    <message>
        <source>Couldn&apos;t log in to Orbanex via server or offline. Error: %1</source>
        <translation>No se pudo iniciar sesión en Orbanex ni por el servidor ni sin conexión. Error: %1</translation>
    </message>
    <message>
        <source>The system key store (your login keyring) is locked or not running, so the login cannot be kept. Unlock it (sign in to the desktop again, or open &quot;Passwords and Keys&quot; and unlock the &quot;Login&quot; keyring), then log in again.</source>
        <translation>El almacén de claves del sistema (su llavero de sesión) está bloqueado o no está en marcha, por lo que no se puede conservar el inicio de sesión. Desbloquéelo (vuelva a iniciar sesión en el escritorio, o abra «Contraseñas y claves» y desbloquee el llavero «Inicio de sesión») y vuelva a iniciar sesión.</translation>
    </message>
    <message>
        <source>The platform login is not available.</source>
        <translation>El inicio de sesión en la plataforma no está disponible.</translation>
    </message>
</context>
<context>
    <name>MacSetupCoreDataVC</name>
    <message>
        <source>Loading data...</source>
        <translation>Cargando datos…</translation>
    </message>
    <message>
        <source>Migrating data...</source>
        <translation>Migrando datos…</translation>
    </message>
</context>
<context>
    <name>MissingPatientMessage</name>
    <message>
        <source>The patient you are trying to view is missing.</source>
        <translation>No se encuentra el paciente que intenta ver.</translation>
    </message>
    <message>
        <source>The patient you are trying to view is missing. Trying to get patient from server...</source>
        <translation>No se encuentra el paciente que intenta ver. Obteniendo el paciente del servidor…</translation>
    </message>
    <message>
        <source>The patient could not be downloaded. Please try again.</source>
        <translation>No se pudo descargar el paciente. Inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>The patient (%1) was downloaded and added successfully.</source>
        <translation>El paciente (%1) se ha descargado y añadido correctamente.</translation>
    </message>
    <message>
        <source>The patient was downloaded and added successfully.</source>
        <translation>El paciente se ha descargado y añadido correctamente.</translation>
    </message>
</context>
<context>
    <name>MoleListController</name>
    <message>
        <source>Head</source>
        <translation>Cabeza</translation>
    </message>
    <message>
        <source>Chest</source>
        <translation>Pecho</translation>
    </message>
    <message>
        <source>Arm</source>
        <translation>Brazo</translation>
    </message>
    <message>
        <source>Stomach</source>
        <translation>Abdomen</translation>
    </message>
    <message>
        <source>Hand</source>
        <translation>Mano</translation>
    </message>
    <message>
        <source>Thigh</source>
        <translation>Muslo</translation>
    </message>
    <message>
        <source>Foot</source>
        <translation>Pie</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Todo</translation>
    </message>
    <message>
        <source>Are you sure you want to delete this mole? This will also delete all the images associated with the mole.</source>
        <translation>¿Seguro que desea eliminar este lunar? También se eliminarán todas las imágenes asociadas a él.</translation>
    </message>
    <message>
        <source>Add Mole</source>
        <translation>Añadir lunar</translation>
    </message>
    <message>
        <source>Relocate</source>
        <translation>Reubicar</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Atrás</translation>
    </message>
    <message>
        <source>Confirm Mole</source>
        <translation>Confirmar lunar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Hecho</translation>
    </message>
    <message>
        <source>Mole</source>
        <translation>Lunar</translation>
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
        <translation>Sí</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Ethnicity</source>
        <translation>Etnia</translation>
    </message>
    <message>
        <source>Health ID</source>
        <translation>N.º sanitario</translation>
    </message>
    <message>
        <source>Skin Type</source>
        <translation>Fototipo</translation>
    </message>
    <message>
        <source>Hx</source>
        <translation>Antecedentes</translation>
    </message>
    <message>
        <source>Family Hx</source>
        <translation>Antecedentes familiares</translation>
    </message>
    <message>
        <source>%1 Degrees Rotated</source>
        <translation>Girado %1 grados</translation>
    </message>
</context>
<context>
    <name>PairingStatus</name>
    <message>
        <source>Connected</source>
        <translation>Conectado</translation>
    </message>
    <message>
        <source>Published, waiting for connection</source>
        <translation>Publicado, esperando conexión</translation>
    </message>
    <message>
        <source>Not Published</source>
        <translation>No publicado</translation>
    </message>
    <message>
        <source>Connected to
%1

Users Match:
%2</source>
        <translation>Conectado a
%1

Los usuarios coinciden:
%2</translation>
    </message>
    <message>
        <source>Connected to
%1

Users Do Not Match:
%2</source>
        <translation>Conectado a
%1

Los usuarios no coinciden:
%2</translation>
    </message>
    <message>
        <source>The phone &quot;%1&quot; at %2 asks to sync with this computer.

Allow it only if it is your practice&apos;s phone. Allowed phones can be removed in Settings.</source>
        <translation>El teléfono «%1» (%2) solicita sincronizarse con este ordenador.

Permítalo solo si es el teléfono de su consulta. Los teléfonos permitidos se pueden quitar en Ajustes.</translation>
    </message>
</context>
<context>
    <name>PatientListController</name>
    <message>
        <source>No patient matches “%1”.</source>
        <translation>Ningún paciente coincide con «%1».</translation>
    </message>
    <message>
        <source>Downloading your patients…</source>
        <translation>Descargando sus pacientes…</translation>
    </message>
    <message>
        <source>No referral patients yet. Patients other doctors refer to you will appear here.</source>
        <translation>Todavía no hay pacientes derivados. Aquí aparecerán los pacientes que otros médicos le deriven.</translation>
    </message>
    <message>
        <source>No patients yet. Choose “Add Patient” to add one, or “Refresh” to ask the platform again.</source>
        <translation>Todavía no hay pacientes. Elija «Añadir paciente» para añadir uno, o «Actualizar» para volver a consultar la plataforma.</translation>
    </message>
</context>
<context>
    <name>PatientListVC</name>
    <message>
        <source>Invalid date</source>
        <translation>Fecha no válida</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nombre</translation>
    </message>
    <message>
        <source>Health ID</source>
        <translation>N.º de salud</translation>
    </message>
    <message>
        <source>Gender &amp; Age</source>
        <translation>Sexo y edad</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Estado</translation>
    </message>
    <message>
        <source>Last Modified</source>
        <translation>Modificado</translation>
    </message>
    <message>
        <source>Last Visited</source>
        <translation>Última visita</translation>
    </message>
    <message>
        <source>Full Body</source>
        <translation>Cuerpo entero</translation>
    </message>
    <message>
        <source>Download Images</source>
        <translation>Descargar imágenes</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Editar</translation>
    </message>
</context>
<context>
    <name>PatientProfileForm</name>
    <message>
        <source>Edit Profile</source>
        <translation>Editar perfil</translation>
    </message>
    <message>
        <source>Update Patient</source>
        <translation>Actualizar paciente</translation>
    </message>
    <message>
        <source>Patient Email</source>
        <translation>Correo del paciente</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Perfil</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>Correo electrónico</translation>
    </message>
    <message>
        <source>Add New Patient</source>
        <translation>Nuevo paciente</translation>
    </message>
    <message>
        <source>Add Patient</source>
        <translation>Añadir paciente</translation>
    </message>
    <message>
        <source>Create a Patient Account</source>
        <translation>Crear una cuenta de paciente</translation>
    </message>
    <message>
        <source>Create a Patient Account with Health ID</source>
        <translation>Crear una cuenta de paciente con el n.º de salud</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>%1 made the following comment: %2</source>
        <translation>%1 hizo el siguiente comentario: %2</translation>
    </message>
    <message>
        <source>Recommendation: %1</source>
        <translation>Recomendación: %1</translation>
    </message>
    <message>
        <source>%1 made the following clinical diagnosis: %2</source>
        <translation>%1 emitió el siguiente diagnóstico clínico: %2</translation>
    </message>
    <message>
        <source>Action: %1</source>
        <translation>Actuación: %1</translation>
    </message>
    <message>
        <source>N/A</source>
        <translation>N/D</translation>
    </message>
    <message>
        <source>%1 added the following pathology diagnosis: %2</source>
        <translation>%1 añadió el siguiente diagnóstico anatomopatológico: %2</translation>
    </message>
    <message>
        <source>Recommendation: N/A</source>
        <translation>Recomendación: N/D</translation>
    </message>
    <message>
        <source>Notes: %1</source>
        <translation>Notas: %1</translation>
    </message>
    <message>
        <source>%1 referred the case to %2</source>
        <translation>%1 derivó el caso a %2</translation>
    </message>
    <message>
        <source>%1 responded to %2. Diagnosis: %3</source>
        <translation>%1 respondió a %2. Diagnóstico: %3</translation>
    </message>
    <message>
        <source>Diagnosis Notes</source>
        <translation>Notas del diagnóstico</translation>
    </message>
    <message>
        <source>Your current notes will be discarded. Do you want to continue?</source>
        <translation>Se descartarán las notas actuales. ¿Desea continuar?</translation>
    </message>
    <message>
        <source>Select a Doctor</source>
        <translation>Seleccionar un médico</translation>
    </message>
    <message>
        <source>Interval</source>
        <translation>Intervalo</translation>
    </message>
    <message>
        <source>Select a Type</source>
        <translation>Seleccionar un tipo</translation>
    </message>
    <message>
        <source>Male</source>
        <translation>Hombre</translation>
    </message>
    <message>
        <source>Female</source>
        <translation>Mujer</translation>
    </message>
    <message>
        <source>1 year</source>
        <translation>1 año</translation>
    </message>
    <message>
        <source>%1 years</source>
        <translation>%1 años</translation>
    </message>
    <message>
        <source>Health ID %1</source>
        <translation>N.º sanitario %1</translation>
    </message>
    <message>
        <source>No profile details</source>
        <translation>Sin datos de perfil</translation>
    </message>
    <message>
        <source>New photographs of %1: choose or drop JPEG or PNG files, then Submit.</source>
        <translation>Nuevas fotografías de %1: elija o suelte archivos JPEG o PNG y pulse Enviar.</translation>
    </message>
    <message>
        <source>Click the body part the new photographs show.</source>
        <translation>Haga clic en la parte del cuerpo que muestran las nuevas fotografías.</translation>
    </message>
    <message>
        <source>There are no photographs of %1 yet.</source>
        <translation>Todavía no hay fotografías de %1.</translation>
    </message>
    <message>
        <source>Fetching this patient&apos;s photographs from the platform...</source>
        <translation>Obteniendo las fotografías de este paciente desde la plataforma...</translation>
    </message>
    <message>
        <source>No body-part photographs yet. Use &quot;Add Image&quot; to add the first.</source>
        <translation>Todavía no hay fotografías corporales. Use «Añadir imagen» para añadir la primera.</translation>
    </message>
    <message>
        <source>Click a body part with a count to compare its photographs.</source>
        <translation>Haga clic en una parte del cuerpo con un contador para comparar sus fotografías.</translation>
    </message>
</context>
<context>
    <name>StoreMessages</name>
    <message>
        <source>The system key store (your login keyring) is locked or not running, so pictures and health numbers cannot be encrypted and were not saved. Your changes are kept on screen. Unlock the keyring (sign in to the desktop again, or open &quot;Passwords and Keys&quot; and unlock the &quot;Login&quot; keyring), then save again.</source>
        <translation>El almacén de claves del sistema (su llavero de sesión) está bloqueado o no está en marcha, por lo que las imágenes y los números de salud no se pueden cifrar y no se han guardado. Sus cambios se conservan en pantalla. Desbloquee el llavero (vuelva a iniciar sesión en el escritorio, o abra «Contraseñas y claves» y desbloquee el llavero «Inicio de sesión») y vuelva a guardar.</translation>
    </message>
    <message>
        <source>The system key store is locked: unlock your login keyring (&quot;Passwords and Keys&quot;) to sign in and to save pictures.</source>
        <translation>El almacén de claves del sistema está bloqueado: desbloquee su llavero de sesión («Contraseñas y claves») para iniciar sesión y guardar imágenes.</translation>
    </message>
    <message>
        <source>A picture or value could not be prepared for saving; nothing was saved. Your changes are kept on screen.</source>
        <translation>No se pudo preparar una imagen o un valor para guardarlo; no se ha guardado nada. Sus cambios se conservan en pantalla.</translation>
    </message>
    <message>
        <source>The disk is full: nothing was saved. Free some space, then save again; your changes are kept on screen.</source>
        <translation>El disco está lleno: no se ha guardado nada. Libere espacio y vuelva a guardar; sus cambios se conservan en pantalla.</translation>
    </message>
    <message>
        <source>The store is in use by another program: nothing was saved. Try again in a moment; your changes are kept on screen.</source>
        <translation>Otro programa está usando la base de datos: no se ha guardado nada. Inténtelo de nuevo en un momento; sus cambios se conservan en pantalla.</translation>
    </message>
    <message>
        <source>The store could not save the changes. Your changes are kept on screen.</source>
        <translation>La base de datos no pudo guardar los cambios. Sus cambios se conservan en pantalla.</translation>
    </message>
    <message>
        <source>The store is in use by another Cutivo window (%1). Close the other one, then start Cutivo again.</source>
        <translation>Otra ventana de Cutivo (%1) está usando la base de datos. Ciérrela y vuelva a iniciar Cutivo.</translation>
    </message>
    <message>
        <source>The store is busy: another program keeps it locked. Nothing was changed. Close the other program, then start Cutivo again.</source>
        <translation>La base de datos está ocupada: otro programa la mantiene bloqueada. No se ha cambiado nada. Cierre el otro programa y vuelva a iniciar Cutivo.</translation>
    </message>
    <message>
        <source>The disk is full, so the store cannot be opened. Nothing was changed. Free some space, then start Cutivo again.</source>
        <translation>El disco está lleno, por lo que no se puede abrir la base de datos. No se ha cambiado nada. Libere espacio y vuelva a iniciar Cutivo.</translation>
    </message>
    <message>
        <source>The store cannot be opened. It was left as it is.</source>
        <translation>No se puede abrir la base de datos. Se ha dejado tal como estaba.</translation>
    </message>
    <message>
        <source>The system key store no longer holds the key of this store (it may have been reset, or this is a new computer). Without it, the pictures and health numbers already stored cannot be read. Nothing was changed. Import the key from a file exported earlier, or set the store aside and start afresh (nothing is deleted).</source>
        <translation>El almacén de claves del sistema ya no contiene la clave de esta base de datos (puede que se haya restablecido o que este sea un ordenador nuevo). Sin ella, no se pueden leer las imágenes ni los números de salud ya guardados. No se ha cambiado nada. Importe la clave desde un archivo exportado anteriormente, o aparte la base de datos y empiece de cero (no se elimina nada).</translation>
    </message>
    <message>
        <source>The system key store holds a different key from the one this store was written with, so the pictures and health numbers already stored cannot be read. Nothing was changed. Import the key from a file exported earlier, or set the store aside and start afresh (nothing is deleted).</source>
        <translation>El almacén de claves del sistema contiene una clave distinta de aquella con la que se escribió esta base de datos, por lo que no se pueden leer las imágenes ni los números de salud ya guardados. No se ha cambiado nada. Importe la clave desde un archivo exportado anteriormente, o aparte la base de datos y empiece de cero (no se elimina nada).</translation>
    </message>
    <message>
        <source>Anyone holding this key file and a copy of the store can read every picture and health number in it. Keep the file offline (for example on a USB stick in a locked drawer), never beside the store or in e-mail.</source>
        <translation>Cualquiera que tenga este archivo de clave y una copia de la base de datos puede leer todas las imágenes y todos los números de salud que contiene. Guarde el archivo sin conexión (por ejemplo, en una memoria USB en un cajón cerrado con llave), nunca junto a la base de datos ni en un correo electrónico.</translation>
    </message>
</context>
<context>
    <name>TextStyles</name>
    <message>
        <source>Back</source>
        <translation>Atrás</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>UiLanguage</name>
    <message>
        <source>System language</source>
        <translation>Idioma del sistema</translation>
    </message>
</context>
<context>
    <name>cutivo::AddPatientVC</name>
    <message>
        <source>Phone Number</source>
        <translation>Teléfono</translation>
    </message>
    <message>
        <source>Date of Birth</source>
        <translation>Fecha de nacimiento</translation>
    </message>
    <message>
        <source>Male</source>
        <translation>Hombre</translation>
    </message>
    <message>
        <source>Female</source>
        <translation>Mujer</translation>
    </message>
    <message>
        <source>Gender</source>
        <translation>Sexo</translation>
    </message>
    <message>
        <source>Other type of ethnicity</source>
        <translation>Otro origen étnico</translation>
    </message>
    <message>
        <source>Ethnicity</source>
        <translation>Origen étnico</translation>
    </message>
    <message>
        <source>Skin Type</source>
        <translation>Fototipo</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Sí</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Melanoma Patient Hx</source>
        <translation>Antec. personales de melanoma</translation>
    </message>
    <message>
        <source>Melanoma Family Hx</source>
        <translation>Antec. familiares de melanoma</translation>
    </message>
    <message>
        <source>Non-Melanoma Patient Hx</source>
        <translation>Antec. de cáncer cutáneo no melanoma</translation>
    </message>
    <message>
        <source>Invite patient to share and access images?</source>
        <translation>¿Invitar al paciente a compartir y consultar las imágenes?</translation>
    </message>
    <message>
        <source>Delete Patient</source>
        <translation>Eliminar paciente</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>First Name</source>
        <translation>Nombre</translation>
    </message>
    <message>
        <source>Last Name</source>
        <translation>Apellidos</translation>
    </message>
    <message>
        <source>Health ID</source>
        <translation>N.º de salud</translation>
    </message>
</context>
<context>
    <name>cutivo::AllowedPhonesVC</name>
    <message>
        <source>Remove Phone</source>
        <translation>Quitar teléfono</translation>
    </message>
    <message>
        <source>Allowed Phones</source>
        <translation>Teléfonos permitidos</translation>
    </message>
</context>
<context>
    <name>cutivo::BodyPartImageCompareVC</name>
    <message>
        <source>There are no photographs of this body site yet.</source>
        <translation>Todavía no hay fotografías de esta zona del cuerpo.</translation>
    </message>
    <message>
        <source>%1 — %2</source>
        <translation>%1 — %2</translation>
    </message>
    <message>
        <source>Mole Match</source>
        <translation>Emparejar lunares</translation>
    </message>
    <message>
        <source>Show Lesions</source>
        <translation>Mostrar lesiones</translation>
    </message>
    <message>
        <source>All pairs</source>
        <translation>Todos los pares</translation>
    </message>
    <message>
        <source>New moles</source>
        <translation>Lunares nuevos</translation>
    </message>
    <message>
        <source>Gone moles</source>
        <translation>Lunares desaparecidos</translation>
    </message>
    <message>
        <source>Grown moles</source>
        <translation>Lunares crecidos</translation>
    </message>
    <message>
        <source>grown by ≥ </source>
        <translation>crecidos ≥ </translation>
    </message>
    <message>
        <source>Pairs shown: %1 of %2</source>
        <translation>Pares mostrados: %1 de %2</translation>
    </message>
    <message>
        <source>Matching the moles of both photographs…</source>
        <translation>Emparejando los lunares de ambas fotografías…</translation>
    </message>
    <message>
        <source>No moles were found to match on these photographs.</source>
        <translation>No se encontraron lunares que emparejar en estas fotografías.</translation>
    </message>
    <message>
        <source>%1 pairs matched; %2 new and %3 gone moles (orange: new, magenta: gone; a dashed ring marks where the mole would be).</source>
        <translation>%1 pares emparejados; %2 lunares nuevos y %3 desaparecidos (naranja: nuevo, magenta: desaparecido; un anillo discontinuo marca dónde estaría el lunar).</translation>
    </message>
    <message>
        <source>Drag the earlier photograph into the left viewer and the later one into the right viewer, then press Mole Match.</source>
        <translation>Arrastre la fotografía más antigua al visor izquierdo y la más reciente al derecho, y pulse Emparejar lunares.</translation>
    </message>
    <message>
        <source>Press Mole Match to pair the moles of both photographs.</source>
        <translation>Pulse Emparejar lunares para emparejar los lunares de ambas fotografías.</translation>
    </message>
    <message>
        <source>Pair %1 · %2</source>
        <translation>Par %1 · %2</translation>
    </message>
</context>
<context>
    <name>cutivo::BodyPartSelectionVC</name>
    <message>
        <source>Add Body-Part Photographs</source>
        <translation>Añadir fotografías corporales</translation>
    </message>
    <message>
        <source>Add Image</source>
        <translation>Añadir imagen</translation>
    </message>
    <message>
        <source>Molebox</source>
        <translation>Molebox</translation>
    </message>
    <message>
        <source>Front</source>
        <translation>Frente</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Atrás</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>Izquierda</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Derecha</translation>
    </message>
    <message>
        <source>The new photographs could not be saved.</source>
        <translation>No se pudieron guardar las nuevas fotografías.</translation>
    </message>
</context>
<context>
    <name>cutivo::ConnectiPhoneVC</name>
    <message>
        <source>Ensure your phone and this computer are on the same WiFi network.

Sync the iPhone app with the desktop app. Start by going to the settings from the side menu.</source>
        <translation>Compruebe que su teléfono y este ordenador están en la misma red wifi.

Sincronice la aplicación de iPhone con la aplicación de escritorio. Empiece por abrir los ajustes desde el menú lateral.</translation>
    </message>
    <message>
        <source>Scroll to the bottom and select &quot;Mac App Sync&quot; to enter the desktop app code and sync.</source>
        <translation>Desplácese hasta el final y elija «Mac App Sync» para introducir el código de la aplicación de escritorio y sincronizar.</translation>
    </message>
    <message>
        <source>Desktop App Code</source>
        <translation>Código de la aplicación de escritorio</translation>
    </message>
    <message>
        <source>Refresh Code</source>
        <translation>Nuevo código</translation>
    </message>
</context>
<context>
    <name>cutivo::DesktopWindow</name>
    <message>
        <source>Quit</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>The download is not available in this build.</source>
        <translation>La descarga no está disponible en esta versión.</translation>
    </message>
    <message>
        <source>Could not save changes while quitting. Quit anyway?</source>
        <translation>No se pudieron guardar los cambios al salir. ¿Salir de todos modos?</translation>
    </message>
    <message>
        <source>Quitting now will lose any changes you have made since the last successful save</source>
        <translation>Si sale ahora, perderá los cambios realizados desde el último guardado correcto</translation>
    </message>
    <message>
        <source>Quit anyway</source>
        <translation>Salir de todos modos</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Import the store key</source>
        <translation>Importar la clave de la base de datos</translation>
    </message>
    <message>
        <source>Key files (*.key);;All files (*)</source>
        <translation>Archivos de clave (*.key);;Todos los archivos (*)</translation>
    </message>
    <message>
        <source>Key not imported</source>
        <translation>Clave no importada</translation>
    </message>
    <message>
        <source>The key was not imported: %1.</source>
        <translation>La clave no se ha importado: %1.</translation>
    </message>
    <message>
        <source>Start afresh</source>
        <translation>Empezar de cero</translation>
    </message>
    <message>
        <source>The store is moved aside in its folder (nothing is deleted) and Cutivo starts with an empty store; your records are downloaded again from the platform after login. Pictures and health numbers that never reached the platform stay unreadable until the old key is imported into the set-aside store. Continue?</source>
        <translation>La base de datos se aparta en su carpeta (no se elimina nada) y Cutivo empieza con una base vacía; sus historiales se vuelven a descargar de la plataforma tras iniciar sesión. Las imágenes y los números de salud que nunca llegaron a la plataforma seguirán ilegibles hasta que se importe la clave antigua en la base apartada. ¿Continuar?</translation>
    </message>
    <message>
        <source>Not started afresh</source>
        <translation>No se ha empezado de cero</translation>
    </message>
    <message>
        <source>Not saved</source>
        <translation>No guardado</translation>
    </message>
</context>
<context>
    <name>cutivo::DiagnosisListVC</name>
    <message>
        <source>Report</source>
        <translation>Informe</translation>
    </message>
</context>
<context>
    <name>cutivo::DownloadVC</name>
    <message>
        <source>Downloading your data</source>
        <translation>Descargando sus datos</translation>
    </message>
    <message>
        <source>Downloading Patients...</source>
        <translation>Descargando pacientes…</translation>
    </message>
    <message>
        <source>Stop Download and Continue</source>
        <translation>Detener la descarga y continuar</translation>
    </message>
    <message>
        <source>Try Again</source>
        <translation>Reintentar</translation>
    </message>
</context>
<context>
    <name>cutivo::FBIUploadImageItem</name>
    <message>
        <source>Remove</source>
        <translation>Quitar</translation>
    </message>
</context>
<context>
    <name>cutivo::ImageCompareOverlay</name>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
</context>
<context>
    <name>cutivo::ImageViewerVC</name>
    <message>
        <source>Zoom Out</source>
        <translation>Alejar</translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>Acercar</translation>
    </message>
    <message>
        <source>Reset Zoom</source>
        <translation>Restablecer zoom</translation>
    </message>
</context>
<context>
    <name>cutivo::LicenseVC</name>
    <message>
        <source>Licenses</source>
        <translation>Licencias</translation>
    </message>
</context>
<context>
    <name>cutivo::LiveStreamOverlay</name>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Waiting for the phone&apos;s camera…</source>
        <translation>Esperando la cámara del teléfono…</translation>
    </message>
</context>
<context>
    <name>cutivo::LoginVC</name>
    <message>
        <source>Email</source>
        <translation>Correo electrónico</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Contraseña</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Iniciar sesión</translation>
    </message>
    <message>
        <source>Login Error</source>
        <translation>Error de inicio de sesión</translation>
    </message>
</context>
<context>
    <name>cutivo::MacSetupCoreDataVC</name>
    <message>
        <source>Smart dermoscopy made simple.</source>
        <translation>La dermatoscopia inteligente, de forma sencilla.</translation>
    </message>
    <message>
        <source>Loading data...</source>
        <translation>Cargando datos…</translation>
    </message>
    <message>
        <source>This may take up to several minutes.</source>
        <translation>Esto puede tardar varios minutos.</translation>
    </message>
</context>
<context>
    <name>cutivo::MainVC</name>
    <message>
        <source>Patients</source>
        <translation>Pacientes</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Perfil</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Ajustes</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Cerrar sesión</translation>
    </message>
    <message>
        <source>Allow this phone?</source>
        <translation>¿Permitir este teléfono?</translation>
    </message>
    <message>
        <source>Allow</source>
        <translation>Permitir</translation>
    </message>
    <message>
        <source>Don&apos;t Allow</source>
        <translation>No permitir</translation>
    </message>
</context>
<context>
    <name>cutivo::MakeDiagnosisVC</name>
    <message>
        <source>Yes</source>
        <translation>Sí</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Add Attachment</source>
        <translation>Añadir adjunto</translation>
    </message>
    <message>
        <source>Images (*.jpg *.jpeg *.png)</source>
        <translation>Imágenes (*.jpg *.jpeg *.png)</translation>
    </message>
    <message>
        <source>Clinical</source>
        <translation>Clínico</translation>
    </message>
    <message>
        <source>Pathology</source>
        <translation>Anatomía patológica</translation>
    </message>
    <message>
        <source>Submit</source>
        <translation>Enviar</translation>
    </message>
    <message>
        <source>+ Add Secondary Diagnosis</source>
        <translation>+ Añadir diagnóstico secundario</translation>
    </message>
    <message>
        <source>+ Add Tertitary Diagnosis</source>
        <translation>+ Añadir diagnóstico terciario</translation>
    </message>
    <message>
        <source>Primary diagnosis</source>
        <translation>Diagnóstico principal</translation>
    </message>
    <message>
        <source>Visit Type</source>
        <translation>Tipo de visita</translation>
    </message>
    <message>
        <source>Clinical Diagnosis (In-Office)</source>
        <translation>Diagnóstico clínico (en consulta)</translation>
    </message>
    <message>
        <source>Tele-Consult (eTriage)</source>
        <translation>Teleconsulta (e-triaje)</translation>
    </message>
    <message>
        <source>Diagnosis</source>
        <translation>Diagnóstico</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>Actuación</translation>
    </message>
    <message>
        <source>Select a Doctor</source>
        <translation>Seleccionar un médico</translation>
    </message>
    <message>
        <source>Follow Up</source>
        <translation>Seguimiento</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notas</translation>
    </message>
    <message>
        <source>Biopsy / Excision Date</source>
        <translation>Fecha de biopsia / extirpación</translation>
    </message>
    <message>
        <source>Result Date</source>
        <translation>Fecha del resultado</translation>
    </message>
    <message>
        <source>Attachments (jpg, png)</source>
        <translation>Adjuntos (jpg, png)</translation>
    </message>
    <message>
        <source>Submission Questionnaire Answers</source>
        <translation>Respuestas al cuestionario</translation>
    </message>
</context>
<context>
    <name>cutivo::MissingPatientBar</name>
    <message>
        <source>View Patient</source>
        <translation>Ver paciente</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>Descartar</translation>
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
        <translation>Casos pendientes</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Atrás</translation>
    </message>
    <message>
        <source>Add Mole</source>
        <translation>Añadir lunar</translation>
    </message>
    <message>
        <source>Relocate</source>
        <translation>Reubicar</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Eliminar</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Sí</translation>
    </message>
</context>
<context>
    <name>cutivo::MoleMatchFloatingView</name>
    <message>
        <source>Add Current Mole</source>
        <translation>Añadir este lunar</translation>
    </message>
</context>
<context>
    <name>cutivo::MoleboxProfileBar</name>
    <message>
        <source>Full Body</source>
        <translation>Cuerpo entero</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Editar</translation>
    </message>
</context>
<context>
    <name>cutivo::MoleboxVC</name>
    <message>
        <source>Upload
Image</source>
        <translation>Subir
imagen</translation>
    </message>
</context>
<context>
    <name>cutivo::PatientImageExportSheet</name>
    <message>
        <source>Select</source>
        <translation>Seleccionar</translation>
    </message>
    <message>
        <source>1 image file was written.</source>
        <translation>Se ha escrito 1 archivo de imagen.</translation>
    </message>
    <message>
        <source>%1 image files were written.</source>
        <translation>Se han escrito %1 archivos de imagen.</translation>
    </message>
    <message>
        <source>%1 could not be written.</source>
        <translation>No se pudo escribir %1.</translation>
    </message>
    <message>
        <source>%1 had no picture to export.</source>
        <translation>%1 no tenía ninguna imagen que exportar.</translation>
    </message>
    <message>
        <source>Exporting...</source>
        <translation>Exportando…</translation>
    </message>
    <message>
        <source>Export Images</source>
        <translation>Exportar imágenes</translation>
    </message>
    <message>
        <source>%v of %m images</source>
        <translation>%v de %m imágenes</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
</context>
<context>
    <name>cutivo::PatientListVC</name>
    <message>
        <source>Clinical Patients</source>
        <translation>Pacientes de consulta</translation>
    </message>
    <message>
        <source>Referral Patients</source>
        <translation>Pacientes derivados</translation>
    </message>
    <message>
        <source>Search patient</source>
        <translation>Buscar paciente</translation>
    </message>
    <message>
        <source>Show Initials</source>
        <translation>Mostrar iniciales</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Actualizar</translation>
    </message>
    <message>
        <source>Add Patient</source>
        <translation>Añadir paciente</translation>
    </message>
</context>
<context>
    <name>cutivo::SettingsVC</name>
    <message>
        <source>Licenses</source>
        <translation>Licencias</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Versión</translation>
    </message>
    <message>
        <source>Open Database Location</source>
        <translation>Abrir la carpeta de la base de datos</translation>
    </message>
    <message>
        <source>Allowed Phones</source>
        <translation>Teléfonos permitidos</translation>
    </message>
    <message>
        <source>Export the Store Key...</source>
        <translation>Exportar la clave de la base de datos…</translation>
    </message>
    <message>
        <source>Import a Store Key...</source>
        <translation>Importar una clave de base de datos…</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Ajustes</translation>
    </message>
    <message>
        <source>Key files (*.key);;All files (*)</source>
        <translation>Archivos de clave (*.key);;Todos los archivos (*)</translation>
    </message>
    <message>
        <source>Export the store key</source>
        <translation>Exportar la clave de la base de datos</translation>
    </message>
    <message>
        <source>Import a store key</source>
        <translation>Importar una clave de base de datos</translation>
    </message>
    <message>
        <source>Export the key?</source>
        <translation>¿Exportar la clave?</translation>
    </message>
    <message>
        <source>Store key exported</source>
        <translation>Clave exportada</translation>
    </message>
    <message>
        <source>The key was written to %1, readable by you alone. %2</source>
        <translation>La clave se ha escrito en %1 y solo usted puede leerla. %2</translation>
    </message>
    <message>
        <source>Store key not exported</source>
        <translation>Clave no exportada</translation>
    </message>
    <message>
        <source>Store key imported</source>
        <translation>Clave importada</translation>
    </message>
    <message>
        <source>The key opens this store and is now kept by the system key store.</source>
        <translation>La clave abre esta base de datos y ahora la guarda el almacén de claves del sistema.</translation>
    </message>
    <message>
        <source>Store key not imported</source>
        <translation>Clave no importada</translation>
    </message>
    <message>
        <source>Language: %1</source>
        <translation>Idioma: %1</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Idioma</translation>
    </message>
    <message>
        <source>Language of the window:</source>
        <translation>Idioma de la ventana:</translation>
    </message>
    <message>
        <source>Cutivo uses the new language the next time it starts.</source>
        <translation>Cutivo usará el nuevo idioma la próxima vez que se inicie.</translation>
    </message>
</context>
<context>
    <name>cutivo::StoreProblemVC</name>
    <message>
        <source>The store&apos;s key is missing</source>
        <translation>Falta la clave de la base de datos</translation>
    </message>
    <message>
        <source>Cutivo cannot open its store</source>
        <translation>Cutivo no puede abrir su base de datos</translation>
    </message>
    <message>
        <source>Import the key from a file...</source>
        <translation>Importar la clave desde un archivo…</translation>
    </message>
    <message>
        <source>Set the store aside and start afresh</source>
        <translation>Apartar la base de datos y empezar de cero</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>The key store holds a different key for this store</source>
        <translation>El llavero contiene una clave distinta para este almacén</translation>
    </message>
</context>
<context>
    <name>cutivo::UploadBodyPartImageVC</name>
    <message>
        <source>Choose File</source>
        <translation>Elegir archivo</translation>
    </message>
    <message>
        <source>Submit</source>
        <translation>Enviar</translation>
    </message>
</context>
<context>
    <name>cutivo::UploadImageVC</name>
    <message>
        <source>Choose Clinical Image</source>
        <translation>Elegir imagen clínica</translation>
    </message>
    <message>
        <source>Choose Dermoscopic Image</source>
        <translation>Elegir imagen dermatoscópica</translation>
    </message>
    <message>
        <source>Take Image From Cutivo App</source>
        <translation>Tomar la imagen desde la app Cutivo</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Hecho</translation>
    </message>
</context>
</TS>
