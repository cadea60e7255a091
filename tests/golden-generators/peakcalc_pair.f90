! peakcalc's console, summary file, response-spectrum and peak-motion column files for
! one dialogue, written from the run frame, pair header and result layouts and the model
! of rv_model.f90. The answers are read from standard input as the program reads them:
! psv yes or no; periods typed one by one, the standard set of 91 or a log range; fup
! kept or overridden; any number of distance-magnitude pairs, each with its column files.
!
!   peakcalc_pair < STDIN > console
!
! Clock fields are written as '#' (the golden runner masks them).
program peakcalc_pair
  use rv_model
  implicit none
  character(len=80) :: f_params, f_sum, msg, f_col, f_pk, line
  character(len=8) :: cstem
  character(len=12) :: l_sd, l_psv, l_psa
  character(len=16) :: l_ratio
  character(len=*), parameter :: date = '##/##/##  ', time = '##:##:##.##'
  integer, parameter :: ns = 11, nc = 12, np = 13
  real :: per(400), pgd, pgv, pga, psv, psa, sd, freq, omega, perlow, perhigh, ar
  real :: b_dom(3), b_eps(3), b_nx(3), b_nz(3), b_pk(3), rho_t, tv, ta
  real :: t_pga(2), t_pgv(2), t_pgd(2)
  integer :: nper, i, k, n
  logical :: individual, pk_open
  character :: c

  call set_pi()
  call banner(6)
  write (*, '(A)') ' Enter a message, if desired: '
  read (*, '(A)') msg
  write (*, '(A)') ' Enter name of file with parameters (cr to quit): '
  read (*, '(A)') f_params
  write (*, '(A)') ' Enter name of summary file: '
  read (*, '(A)') f_sum
  f_sum = adjustl(f_sum)
  open (ns, file=trim(f_sum), status='replace')
  call banner(ns)
  write (ns, '(A)') msg
  write (ns, '(2A)') ' output file: ', trim(f_sum)
  write (ns, '(A)') ' *** Results computed using PEAKCALC ***'
  write (ns, '(2A)') ' Date: ', date
  write (ns, '(2A)') ' Time: ', time
  write (ns, '(2A)') ' file with parameters: ', f_params(1:20)

  nper = 0
  individual = .false.
  write (*, '(A)') ' Compute psv (y/n): '
  if (yes()) then
    write (*, '(A)') ' Enter individual periods(y/n)?: '
    individual = yes()
    if (individual) then
      write (*, '(A)') ' Enter fractional damping, nperiods: '
      read (*, *) damp, nper
      do i = 1, nper
        write (*, '(A)') '    Enter oscillator period: '
        read (*, *) per(i)
      end do
    else
      write (*, '(A)') ' Use standard set of 91 periods (y/n)? '
      if (yes()) then
        write (*, '(A)') ' Enter fractional damping: '
        read (*, *) damp
        call standard_periods(per, nper)
      else
        write (*, '(A)') ' Enter fractional damping, perlow, perhigh, nper: '
        read (*, *) damp, perlow, perhigh, nper
        if (nper == 1) per(1) = perlow
        if (nper > 1) then
          do i = 1, nper
            per(i) = perlow*(perhigh/perlow)**(real(i - 1)/real(nper - 1))
          end do
        end if
      end if
    end if
  end if

  call get_params(trim(f_params))
  call write_params(ns)
  fup = fup_rule()
  write (ns, '(A,1P,E10.3)') ' fup calculated in driver = ', fup
  write (*, '(A,1P,E10.3)') ' fup calculated in driver = ', fup
  write (*, '(A)') '   Override this value (y,n)? '
  if (yes()) then
    write (*, '(A)') '     Enter new value for fup: '
    read (*, *) fup
    write (*, '(A,1X,F8.3)') '     You entered fup = ', fup
    write (ns, '(A,1P,E10.3)') ' calculated fup overridden; fup from user = ', fup
  end if

  do
    write (*, '(A)') ' dist: '
    read (*, *) r
    write (*, '(A)') ' amag: '
    read (*, *) amag
    f_col = ' '
    pk_open = .false.
    if (nper > 0) then
      write (*, '(A)') ' Enter name of column file for psv results: '
      read (*, '(A)') f_col
      f_col = adjustl(f_col)
      open (nc, file=trim(f_col), status='replace')
      n = index(f_col, '.') - 1
      if (n < 0) n = 0
      n = min(n, 8)
      cstem = '________'
      if (n > 0) cstem(1:n) = f_col(1:n)
      l_sd = ' sd:'//cstem
      l_psv = 'psv:'//cstem
      l_psa = 'psa:'//cstem
      l_ratio = 'psa/pga:'//cstem
      write (nc, '(T7,A,T15,A,T19,A,T32,A,T45,A,T58,A,T75,A)') 'per', 'freq', l_sd, l_psv, &
        l_psa, l_ratio, 'domfrqpsv'
      if (.not. individual) then
        write (*, '(A)') ' Write pga, pgv, pgd to a column file (y/n)? '
        if (yes()) then
          write (*, '(A)') ' Enter name of column file to contain pga, pgv, pgd: '
          read (*, '(A)') f_pk
          open (np, file=trim(f_pk), status='replace')
          pk_open = .true.
          write (np, '(T4,A,T17,A,T26,A,T36,A,T45,A,T56,A,T69,A,T78,A,T86,A,T96,A,T108,A,' &
            //'T121,A)') 't_pgd', 'pgd', 'w*pgd', 'w2*pgd', 't_pgv', 'pgv/w', 'pgv', 'w*pgv', &
            't_pga', 'pga/w2', 'pga/w', 'pga'
        end if
      end if
    end if

    igm_or_osc = 1
    do k = 1, 3
      idisvelacc = k - 1
      if (k == 1) write (*, '(A)') '  Patience! Computing peak displacement'
      if (k == 2) write (*, '(A)') '  Patience! Computing peak velocity'
      if (k == 3) write (*, '(A)') '  Patience! Computing peak acceleration'
      ar = gm_rv()
      if (k == 1) pgd = ar
      if (k == 2) pgv = ar
      if (k == 3) pga = ar
      b_dom(k) = domfreq
      b_eps(k) = eps_rv
      b_nx(k) = nx
      b_nz(k) = nz
      b_pk(k) = pk_rms
    end do

    write (ns, '(A)') ''
    write (ns, '(A)') ' *********** NEW R AND M ********** '
    write (ns, '(A,1P,3(1X,E10.3))') ' r, amag, kappa = ', r, amag, kappa_f(amag)
    write (ns, '(2X,2A)') ' Time Start: ', time
    write (ns, '(2X,2A)') ' Column file: ', trim(f_col)
    write (ns, '(2X,A,1X,1P,E10.3)') ' const= ', const
    if (numsource == 1 .or. numsource == 2) then
      write (ns, '(2X,A,F6.3,1P,E9.2,2E10.3,E9.2)') ' amag, stress, fa, fb, durex= ', amag, &
        stress, fa, fb, durex
    else
      write (ns, '(2X,A,F6.3,1P,2E10.3,E9.2)') ' amag, fa, fb, durex= ', amag, fa, fb, durex
    end if
    write (ns, '(2X,A,1P,2(1X,E10.3))') ' am0, am0b_m0fa= ', am0, am0b_m0fa

    write (ns, '(T31,A,T43,A,T54,A,T63,A,T71,A,T74,A)') 'pga(cm/s2)', 'domfreq', 'eps', 'nx', &
      'nz', 'pk_rms'
    write (ns, '(1P,T31,E10.2,0P,T43,F7.2,T51,F6.4,T58,F7.2,T66,F7.2,T74,F6.2)') pga, b_dom(3), &
      b_eps(3), b_nx(3), b_nz(3), b_pk(3)
    write (ns, '(T32,A,T43,A,T54,A,T63,A,T71,A,T74,A)') 'pgv(cm/s)', 'domfreq', 'eps', 'nx', &
      'nz', 'pk_rms'
    write (ns, '(1P,T32,E9.2,0P,T43,F7.2,T51,F6.4,T58,F7.2,T66,F7.2,T74,F6.2)') pgv, b_dom(2), &
      b_eps(2), b_nx(2), b_nz(2), b_pk(2)
    write (ns, '(T34,A,T43,A,T54,A,T63,A,T71,A,T74,A)') 'pgd(cm)', 'domfreq', 'eps', 'nx', &
      'nz', 'pk_rms'
    write (ns, '(1P,T32,E9.2,0P,T43,F7.2,T51,F6.4,T58,F7.2,T66,F7.2,T74,F6.2)') pgd, b_dom(1), &
      b_eps(1), b_nx(1), b_nz(1), b_pk(1)
    write (ns, '(T19,A)') 'Arias intensity (cm/s)'
    write (ns, '(1P,T32,E9.2)') arias

    if (nper > 0) then
      write (ns, '(2X,A,F6.3)') ' Fractional oscillator damping = ', damp
      write (ns, '(T3,A,4X,A,1X,A,1X,A,1X,A,4X,A,5X,A,5X,A,1X,A,1X,A)') 'per(s)', 'freq', &
        'psv(cm/s)', 'psa(cm/s2)', 'domfreq', 'eps', 'nx', 'nz', 'pk_rms', 'zupusd'
      igm_or_osc = 2
      do i = 1, nper
        write (*, '(A,I3,A,I3,A)') '+ Patience! Computing response spectra number ', i, &
          ' out of ', nper, ' periods.'
        perosc = per(i)
        psv = gm_rv()
        freq = 1.0/perosc
        omega = twopi/perosc
        psa = omega*psv
        sd = psv/omega
        write (ns, '(T2,F7.3,1X,F7.3,1P,1X,E9.2,1X,E10.2,0P,1X,F7.2,1X,F6.4,1X,F6.1,1X,F6.1,' &
          //'1X,F6.2,2X,F5.2)') perosc, freq, psv, psa, domfreq, eps_rv, nx, nz, pk_rms, zupusd
        write (nc, '(1X,F8.4,1X,F8.3,1P,T21,E10.3,T34,E10.3,T47,E10.3,0P,T67,F7.3,T75,F9.4)') &
          perosc, freq, sd, psv, psa, psa/pga, domfreq
      end do
      close (nc)
    end if
    if (pk_open) then
      ! the segments: a quarter of the period range in log period for each peak
      tv = per(1)
      ta = per(nper)
      rho_t = (ta/tv)**0.25
      t_pga = [tv, tv*rho_t]
      t_pgv = [sqrt(ta*tv/rho_t), sqrt(ta*tv*rho_t)]
      t_pgd = [ta/rho_t, ta]
      do k = 1, 2
        write (np, '(3(0P,1X,F7.3,1P,3(1X,E10.3)))') t_pgd(k), pgd, (twopi/t_pgd(k))*pgd, &
          (twopi/t_pgd(k))*(twopi/t_pgd(k))*pgd, t_pgv(k), pgv/(twopi/t_pgv(k)), pgv, &
          (twopi/t_pgv(k))*pgv, t_pga(k), pga/((twopi/t_pga(k))*(twopi/t_pga(k))), &
          pga/(twopi/t_pga(k)), pga
      end do
      close (np)
    end if
    write (ns, '(A)') ''
    write (ns, '(2X,2A)') ' Time Stop: ', time
    write (ns, '(2X,A,1X,F6.1)') ' Elapsed time (sec): ', 0.0
    write (*, '(A)') ' Compute results for another r and M (y/n;cr=quit)? '
    read (*, '(A)') line
    if (line(1:4) == '    ' .or. line(1:1) == 'n' .or. line(1:1) == 'N') exit
  end do
  close (ns)

contains

  ! A one-character answer: only Y (either case) is yes.
  logical function yes()
    read (*, '(A1)') c
    yes = c == 'y' .or. c == 'Y'
  end function yes

  ! The standard 91 periods (s), in runs of equal steps of thousandths of a second.
  subroutine standard_periods(p, n)
    real, intent(out) :: p(400)
    integer, intent(out) :: n
    integer, parameter :: runs(3, 9) = reshape([40, 50, 2, 55, 100, 5, 110, 200, 10, &
                                                220, 500, 20, 550, 1000, 50, 1100, 2000, 100, &
                                                2200, 5000, 200, 5500, 10000, 500, &
                                                11000, 15000, 1000], [3, 9])
    integer :: j, ms
    n = 0
    do j = 1, 9
      do ms = runs(1, j), runs(2, j), runs(3, j)
        n = n + 1
        p(n) = real(ms)/1000.0
      end do
    end do
  end subroutine standard_periods

  subroutine banner(nu)
    integer, intent(in) :: nu
    write (nu, '(A)') ''
    write (nu, '(A,F6.3,A)') '   ***************** KORVA, Version ', 2.2, &
      ' ************************'
    write (nu, '(A)') ''
  end subroutine banner

end program peakcalc_pair
